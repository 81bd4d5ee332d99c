#include "app/window_module.h"

#include <string_view>

#include "app/window_calls.h"
#include "app/window_part.h"
#include "platform/embedded_library.h"
#include "platform/variables.h"

// The window's shared library, built before the program and placed in its file here: the
// program stays one file to copy, and nothing found beside it is ever loaded as code.
asm(R"(
  .section .rodata.tarvel_window,"a"
  .balign 64
  .globl tarvel_window_image_begin
  .hidden tarvel_window_image_begin
tarvel_window_image_begin:
  .incbin ")" TARVEL_WINDOW_MODULE R"("
  .globl tarvel_window_image_end
  .hidden tarvel_window_image_end
tarvel_window_image_end:
  .previous
)");

extern "C" const char tarvel_window_image_begin[];
extern "C" const char tarvel_window_image_end[];

namespace {

bool Named(const char* variable) { return !platform::Variable(variable).value_or("").empty(); }

}  // namespace

bool ShowWindowIfDisplayed(ReportSession& session, const char* program) {
  if (!Named("DISPLAY") && !Named("WAYLAND_DISPLAY")) return false;
  const std::string_view image(tarvel_window_image_begin,
                               static_cast<size_t>(tarvel_window_image_end - tarvel_window_image_begin));
  void* library = platform::LoadEmbeddedLibrary(image, "tarvel-window");
  const auto show = reinterpret_cast<TarvelWindowEntry>(platform::EmbeddedLibrarySymbol(library, TARVEL_WINDOW_ENTRY));
  if (show == nullptr) return false;
  const SessionWindowCalls calls(session, program);
  return show(&calls.Calls()) != 0;
}
