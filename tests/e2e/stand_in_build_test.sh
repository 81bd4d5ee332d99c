#!/usr/bin/env bash
# A real parallel build through stand-ins: copies of the program named cc and c++ in one folder,
# one settings file (Program=*), the build's compilers called by name with that folder first on
# PATH, and by full path. Every object and the program come out byte for byte as the build
# without stand-ins makes them, and each compiler launch leaves one record.
# Usage: stand_in_build_test.sh TARVEL_BINARY
set -euo pipefail
program="$1"
work="$(mktemp -d /tmp/tarvel-stand-in-build-XXXXXX)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

project="$work/project"
stand_ins="$work/stand-ins"
mkdir -p "$project" "$stand_ins"
# Ten C and nine C++ files and a main: twenty compiles, one link.
for i in $(seq -w 0 9); do
  printf 'int c%s(int x) { return x * %d + 1; }\n' "$i" "$((10#$i + 3))" > "$project/c$i.c"
done
for i in $(seq -w 0 8); do
  printf '#include <string>\n#include <vector>\nstd::string p%s() { std::vector<int> v(%d, 1); return std::to_string(v.size()); }\n' \
    "$i" "$((10#$i + 2))" > "$project/p$i.cpp"
done
{
  printf '#include <iostream>\n#include <string>\n'
  for i in $(seq -w 0 9); do printf 'extern "C" int c%s(int);\n' "$i"; done
  for i in $(seq -w 0 8); do printf 'std::string p%s();\n' "$i"; done
  printf 'int main() {\n  int total = 1;\n  std::string text;\n'
  for i in $(seq -w 0 9); do printf '  total += c%s(total);\n' "$i"; done
  for i in $(seq -w 0 8); do printf '  text += p%s();\n' "$i"; done
  printf '  std::cout << total << " " << text << "\\n";\n}\n'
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
sources=$(ls "$project"/*.c "$project"/*.cpp | wc -l)
[ "$sources" -eq 20 ] || fail "expected 20 sources, made $sources"

make -s -C "$project" -j8 CC=cc CXX=c++ >/dev/null || fail "the build without stand-ins fails"
mkdir "$work/expected"
cp "$project"/*.o "$project/program" "$work/expected/"

for n in cc c++; do cp "$program" "$stand_ins/$n"; done
printf '[LogTo]\nScreen=0\n[SaveToFile]\nRecord=1\n[Forward]\nProgram=*\n' > "$stand_ins/Tarvel.ini"

check_build() {
  local how="$1"
  for f in "$work"/expected/*; do
    cmp -s "$f" "$project/$(basename "$f")" || fail "$how: $(basename "$f") differs from the build without stand-ins"
  done
  local records
  records=$(ls "$stand_ins" | grep -c '_RUN\.json$' || true)
  [ "$records" -eq $((sources + 1)) ] || fail "$how: $records records for $((sources + 1)) compiler launches"
  rm -f "$stand_ins"/*_RUN.json
  make -s -C "$project" clean
}

make -s -C "$project" clean
PATH="$stand_ins:$PATH" make -s -C "$project" -j8 CC=cc CXX=c++ >/dev/null 2>"$work/err" ||
  fail "the build through stand-ins on PATH fails: $(head -3 "$work/err")"
check_build "stand-ins first on PATH"

make -s -C "$project" -j8 CC="$stand_ins/cc" CXX="$stand_ins/c++" >/dev/null 2>"$work/err" ||
  fail "the build through stand-ins by full path fails: $(head -3 "$work/err")"
check_build "stand-ins by full path"
echo "PASS: 20 sources built with make -j8 through stand-ins, byte for byte, one record per launch"
