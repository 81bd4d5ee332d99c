// Linked into the program only in the sanitizer build: tests that start it with an
// environment of their own (no LSAN_OPTIONS) still get the narrow leak suppressions.
extern "C" const char* __lsan_default_options() {
  return "suppressions=" TARVEL_LSAN_SUPPRESSIONS ":print_suppressions=0";
}
