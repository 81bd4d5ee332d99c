#!/usr/bin/env bash
# A real parallel build through stand-ins: copies of the program named cc and c++ in one folder,
# one settings file (Program=*), a project of 50 C and C++ files built with make -j16 and with
# CMake and Ninja, the compilers called by name with that folder first on PATH, and by full
# path. Every object and the program come out byte for byte as the same build without stand-ins
# makes them, and each compiler launch of the build leaves one record.
# Usage: stand_in_build_test.sh TARVEL_BINARY
set -euo pipefail
program="$1"
work="$(mktemp -d /tmp/tarvel-stand-in-build-XXXXXX)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
command -v cmake >/dev/null && command -v ninja >/dev/null || fail "cmake and ninja are needed (scripts/lib.sh tarvel_setup)"

project="$work/project"
stand_ins="$work/stand-ins"
mkdir -p "$project" "$stand_ins"
# 25 C files, 24 C++ files and a C++ main: 50 compiles and one link. A few C++ files use the
# standard library's headers, as real code does; the rest stay light, so the build stays short.
for i in $(seq -w 0 24); do
  printf 'static int twice(int x) { return 2 * x; }\nint c%s(int x) { return twice(x) * %d + 1; }\n' \
    "$i" "$((10#$i + 3))" > "$project/c$i.c"
done
for i in $(seq -w 0 23); do
  if [ $((10#$i % 6)) -eq 0 ]; then
    printf '#include <string>\n#include <vector>\nstd::string p%s() { std::vector<int> v(%d, 1); return std::to_string(v.size()); }\n' \
      "$i" "$((10#$i + 2))" > "$project/p$i.cpp"
  else
    printf 'namespace {\ntemplate <int N> struct Step { static constexpr int value = N * 7 %% 11; };\n}\nint p%s() { return Step<%d>::value; }\n' \
      "$i" "$((10#$i + 2))" > "$project/p$i.cpp"
  fi
done
{
  printf '#include <cstdio>\n#include <string>\n'
  for i in $(seq -w 0 24); do printf 'extern "C" int c%s(int);\n' "$i"; done
  for i in $(seq -w 0 23); do
    if [ $((10#$i % 6)) -eq 0 ]; then printf 'std::string p%s();\n' "$i"; else printf 'int p%s();\n' "$i"; fi
  done
  printf 'int main() {\n  int total = 1;\n  std::string text;\n'
  for i in $(seq -w 0 24); do printf '  total += c%s(total) %% 1000;\n' "$i"; done
  for i in $(seq -w 0 23); do
    if [ $((10#$i % 6)) -eq 0 ]; then printf '  text += p%s();\n' "$i"; else printf '  total += p%s();\n' "$i"; fi
  done
  printf '  std::printf("%%d %%s\\n", total, text.c_str());\n}\n'
} > "$project/main.cpp"
cat > "$project/Makefile" <<'MAKE'
C_OBJECTS := $(patsubst %.c,%.o,$(wildcard *.c))
CXX_OBJECTS := $(patsubst %.cpp,%.o,$(wildcard *.cpp))
program: $(C_OBJECTS) $(CXX_OBJECTS)
	$(CXX) -o $@ $^
%.o: %.c
	$(CC) -O2 -c $< -o $@
%.o: %.cpp
	$(CXX) -O2 -c $< -o $@
clean:
	rm -f *.o program
MAKE
cat > "$project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(standin C CXX)
file(GLOB sources *.c *.cpp)
add_executable(program ${sources})
CMAKE
sources=$(ls "$project"/*.c "$project"/*.cpp | wc -l)
[ "$sources" -eq 50 ] || fail "expected 50 sources, made $sources"

for n in cc c++; do cp "$program" "$stand_ins/$n"; done
printf '[LogTo]\nScreen=0\n[SaveToFile]\nRecord=1\n[Forward]\nProgram=*\n' > "$stand_ins/Tarvel.ini"
records() { ls "$stand_ins" | grep -c '_RUN\.json$' || true; }

# make: the build without stand-ins, then through them on PATH and by full path.
make_objects() { (cd "$project" && ls ./*.o program); }
make -s -C "$project" -j16 CC=cc CXX=c++ >/dev/null || fail "make without stand-ins fails"
mkdir "$work/make-expected"
(cd "$project" && cp $(make_objects) "$work/make-expected/")
check_make() {
  local how="$1" f
  for f in $(make_objects); do
    cmp -s "$work/make-expected/$f" "$project/$f" || fail "make, $how: $f differs from the build without stand-ins"
  done
  [ "$(make_objects | wc -l)" -eq $((sources + 1)) ] || fail "make, $how: not every object was built"
  [ "$(records)" -eq $((sources + 1)) ] || fail "make, $how: $(records) records for $((sources + 1)) compiler launches"
  rm -f "$stand_ins"/*_RUN.json
  make -s -C "$project" clean
}
make -s -C "$project" clean
PATH="$stand_ins:$PATH" make -s -C "$project" -j16 CC=cc CXX=c++ >/dev/null 2>"$work/err" ||
  fail "make through stand-ins on PATH fails: $(head -3 "$work/err")"
check_make "stand-ins first on PATH"
make -s -C "$project" -j16 CC="$stand_ins/cc" CXX="$stand_ins/c++" >/dev/null 2>"$work/err" ||
  fail "make through stand-ins by full path fails: $(head -3 "$work/err")"
check_make "stand-ins by full path"

# CMake and Ninja, in the same build folder each time (the objects name their sources): the
# configuration runs the compilers too; the build's own launches are counted from Ninja's list.
build="$work/build"
cmake_build() {
  local how="$1" path="$2" cc="$3" cxx="$4"
  rm -rf "$build"
  PATH="$path" CC="$cc" CXX="$cxx" cmake -S "$project" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    >"$work/err" 2>&1 || fail "CMake, $how: configuring fails: $(tail -3 "$work/err")"
  rm -f "$stand_ins"/*_RUN.json
  PATH="$path" ninja -C "$build" -j16 >"$work/err" 2>&1 || fail "CMake, $how: the build fails: $(tail -3 "$work/err")"
}
cmake_objects() { (cd "$build" && find . -name '*.o' | sort; echo ./program); }
cmake_build "without stand-ins" "$PATH" cc c++
mkdir "$work/cmake-expected"
(cd "$build" && cp --parents $(cmake_objects) "$work/cmake-expected/")
launches=$(ninja -C "$build" -t commands program | wc -l)
[ "$launches" -eq $((sources + 1)) ] || fail "CMake: Ninja lists $launches compiler launches for $sources sources"
check_cmake() {
  local how="$1" f
  [ "$(cmake_objects | wc -l)" -eq $((sources + 1)) ] || fail "CMake, $how: not every object was built"
  for f in $(cmake_objects); do
    cmp -s "$work/cmake-expected/$f" "$build/$f" || fail "CMake, $how: $f differs from the build without stand-ins"
  done
  grep -q "CMAKE_C_COMPILER:FILEPATH=$stand_ins/cc\$" "$build/CMakeCache.txt" ||
    fail "CMake, $how: the C compiler is not the stand-in: $(grep CMAKE_C_COMPILER: "$build/CMakeCache.txt")"
  [ "$(records)" -eq "$launches" ] || fail "CMake, $how: $(records) records for $launches compiler launches"
  rm -f "$stand_ins"/*_RUN.json
}
cmake_build "stand-ins first on PATH" "$stand_ins:$PATH" cc c++
check_cmake "stand-ins first on PATH"
cmake_build "stand-ins by full path" "$PATH" "$stand_ins/cc" "$stand_ins/c++"
check_cmake "stand-ins by full path"
echo "PASS: 50 sources built with make -j16 and with CMake and Ninja through stand-ins, byte for byte, one record per launch"
