#include "text/desktop_exec.h"

#include <cctype>
#include <climits>
#include <cstddef>
#include <cstdint>

namespace text {
namespace {

// More parameters or words than this are not matched: no launcher gives that many to a
// desktop entry, and the matching grows with their product.
constexpr size_t kMostParams = 256;
constexpr size_t kMostWords = 64;

// What a word of the Exec line stands for.
enum class Kind {
  kWord,    // itself
  kSingle,  // %f %u: one file or URL, or none
  kList,    // %F %U: any number of them
  kIcon,    // %i: "--icon" and the Icon key, or nothing
  kOne,     // %c %k: the name or the entry's location, one parameter
  kGone,    // %d %D %n %N %v %m: deprecated, expands to nothing
  kInside,  // a field code inside a word: one parameter, the word's other text around it
};

struct ExecArg {
  Kind kind = Kind::kWord;
  std::string text;     // kWord: the word with %% as %; kInside: the text before the code
  std::string after;    // kInside: the text after the code
  char code = 0;        // the field code's letter
  std::string written;  // the word as it reads once unquoted
  bool quoted = false;
};

bool IsFieldCode(char c) { return std::string_view("fFuUickdDnNvm").find(c) != std::string_view::npos; }

Kind KindOf(char code) {
  switch (code) {
    case 'f':
    case 'u': return Kind::kSingle;
    case 'F':
    case 'U': return Kind::kList;
    case 'i': return Kind::kIcon;
    case 'c':
    case 'k': return Kind::kOne;
    default: return Kind::kGone;
  }
}

ExecArg Classify(const ExecWord& word) {
  ExecArg arg{.written = word.text, .quoted = word.quoted};
  std::string text;
  bool found = false;
  for (size_t i = 0; i < word.text.size(); ++i) {
    const char c = word.text[i];
    if (c == '%' && i + 1 < word.text.size()) {
      const char next = word.text[i + 1];
      if (next == '%') {
        text += '%';
        ++i;
        continue;
      }
      if (IsFieldCode(next) && !found) {
        found = true;
        arg.code = next;
        arg.text = text;
        text.clear();
        ++i;
        continue;
      }
    }
    text += c;
  }
  if (!found) {
    arg.text = text;
    return arg;
  }
  arg.after = text;
  arg.kind = arg.text.empty() && arg.after.empty() && !word.quoted ? KindOf(arg.code) : Kind::kInside;
  return arg;
}

// A field code that a launcher should have replaced: % and a code's letter, not followed by a
// letter or digit ("100%free" is no code).
std::optional<std::string> LeftUnexpanded(std::string_view param) {
  for (size_t i = 0; i + 1 < param.size(); ++i) {
    if (param[i] != '%' || !IsFieldCode(param[i + 1])) continue;
    const bool ends = i + 2 == param.size() || !std::isalnum(static_cast<unsigned char>(param[i + 2]));
    if (ends) return std::string(param.substr(i, 2));
  }
  return std::nullopt;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string BaseName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The costs of a reading of the parameters: a parameter the line does not give, or a word of
// the line no parameter stands for, costs more than a name split in two, so that one name
// arriving as two parameters reads as that.
constexpr int kUnexplained = 2;
constexpr int kSplitPart = 1;
constexpr int kImpossible = INT_MAX / 4;
// A parameter that is a field code left as it is ("%i") stands for that code's word: taken by
// a word of another code it costs more than the word arriving as nothing.
constexpr int kOtherCodeLeft = kUnexplained + 1;

bool IsCodeLeft(std::string_view param) { return param.size() == 2 && param[0] == '%' && IsFieldCode(param[1]); }

// The reading of params[1..] against args[1..] with the least cost, found from the end.
class Matcher {
 public:
  Matcher(const std::vector<ExecArg>& args, const std::vector<std::string>& params)
      : args_(args), params_(params), width_(params.size() + 1),
        best_((args.size() + 1) * width_, -1), taken_((args.size() + 1) * width_, 0) {}

  int Cost(size_t i, size_t j) {
    if (i == args_.size() && j == params_.size()) return 0;
    int& best = best_[i * width_ + j];
    if (best >= 0) return best;
    best = kImpossible;
    size_t& taken = taken_[i * width_ + j];
    // taken: how many parameters args_[i] takes; kSkip: params_[j] is explained by nothing.
    auto consider = [&](int cost, size_t count) {
      if (cost < best) {
        best = cost;
        taken = count;
      }
    };
    const size_t left = params_.size() - j;
    // Launchers give files and URLs as absolute paths and URLs: a parameter that starts with
    // "-" is an option, never one of them nor a piece of one.
    size_t names = 0;
    while (names < left && !params_[j + names].starts_with('-')) ++names;
    if (i < args_.size()) {
      const ExecArg& arg = args_[i];
      const bool field_code = arg.kind != Kind::kWord && arg.kind != Kind::kInside;
      if (field_code && left > 0 && IsCodeLeft(params_[j])) {
        if (params_[j][1] == arg.code) {
          consider(Cost(i + 1, j + 1), 1);
        } else if (arg.kind == Kind::kSingle || arg.kind == Kind::kOne) {
          consider(Cost(i + 1, j + 1) + kOtherCodeLeft, 1);
          consider(Cost(i + 1, j) + (arg.kind == Kind::kOne ? kUnexplained : 0), 0);
          consider(Cost(i, j + 1) + kUnexplained, kSkip);
          return best;
        }
      }
      switch (arg.kind) {
        case Kind::kWord:
          if (left > 0 && params_[j] == arg.text) consider(Cost(i + 1, j + 1), 1);
          consider(Cost(i + 1, j) + kUnexplained, 0);
          break;
        case Kind::kSingle:
          if (names > 0) consider(Cost(i + 1, j + 1), 1);
          consider(Cost(i + 1, j), 0);
          for (size_t k = 2; k <= names; ++k) consider(Cost(i + 1, j + k) + static_cast<int>(k - 1) * kSplitPart, k);
          break;
        case Kind::kList:
          for (size_t k = names + 1; k-- > 0;) consider(Cost(i + 1, j + k), k);
          break;
        case Kind::kIcon:
          if (left > 1 && params_[j] == "--icon") consider(Cost(i + 1, j + 2), 2);
          consider(Cost(i + 1, j), 0);
          break;
        case Kind::kOne:
          if (left > 0) consider(Cost(i + 1, j + 1), 1);
          consider(Cost(i + 1, j) + kUnexplained, 0);
          break;
        case Kind::kGone:
          consider(Cost(i + 1, j), 0);
          break;
        case Kind::kInside:
          if (left > 0 && params_[j].size() >= arg.text.size() + arg.after.size() &&
              params_[j].starts_with(arg.text) && params_[j].ends_with(arg.after)) {
            consider(Cost(i + 1, j + 1), 1);
          }
          consider(Cost(i + 1, j) + kUnexplained, 0);
          break;
      }
    }
    if (left > 0) consider(Cost(i, j + 1) + kUnexplained, kSkip);
    return best;
  }

  static constexpr size_t kSkip = SIZE_MAX;
  size_t Taken(size_t i, size_t j) const { return taken_[i * width_ + j]; }

 private:
  const std::vector<ExecArg>& args_;
  const std::vector<std::string>& params_;
  size_t width_;
  std::vector<int> best_;
  std::vector<size_t> taken_;
};

std::string Source(const ExecArg& arg) {
  const std::string code = std::string("%") + arg.code;
  switch (arg.kind) {
    case Kind::kWord: return "from " + Quoted(arg.written) + " as written";
    case Kind::kInside: return "from " + code + " inside " + Quoted(arg.written);
    default: return "from " + code;
  }
}

}  // namespace

std::optional<std::string> DesktopEntryExec(std::string_view entry) {
  bool in_group = false;
  for (size_t begin = 0; begin < entry.size();) {
    size_t end = entry.find('\n', begin);
    if (end == std::string_view::npos) end = entry.size();
    std::string_view line = entry.substr(begin, end - begin);
    begin = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      in_group = line == "[Desktop Entry]";
      continue;
    }
    if (!in_group) continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view key = line.substr(0, equals);
    while (key.ends_with(' ')) key.remove_suffix(1);
    if (key != "Exec") continue;
    std::string_view value = line.substr(equals + 1);
    while (value.starts_with(' ')) value.remove_prefix(1);
    return std::string(value);
  }
  return std::nullopt;
}

std::optional<std::vector<ExecWord>> SplitExecLine(std::string_view exec) {
  // The escapes every string value has, undone before the quoting rule; any other backslash
  // stays for the quoting rule to read.
  std::string line;
  for (size_t i = 0; i < exec.size(); ++i) {
    if (exec[i] == '\\' && i + 1 < exec.size()) {
      const char next = exec[i + 1];
      const char undone = next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r'
                                                                                     : next == '\\' ? '\\' : 0;
      if (undone != 0) {
        line += undone;
        ++i;
        continue;
      }
    }
    line += exec[i];
  }
  std::vector<ExecWord> words;
  ExecWord word;
  bool in_word = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      if (in_word) words.push_back(std::move(word));
      word = {};
      in_word = false;
      continue;
    }
    in_word = true;
    if (c != '"') {
      word.text += c;
      continue;
    }
    word.quoted = true;
    bool closed = false;
    for (++i; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size() && std::string_view("\"`$\\").find(line[i + 1]) != std::string_view::npos) {
        word.text += line[++i];
      } else if (line[i] == '"') {
        closed = true;
        break;
      } else {
        word.text += line[i];
      }
    }
    if (!closed) return std::nullopt;
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

std::vector<std::string> DesktopExecLines(std::string_view exec, const std::vector<std::string>& params) {
  std::vector<std::string> lines{"Desktop entry Exec: " + std::string(exec)};
  const std::optional<std::vector<ExecWord>> words = SplitExecLine(exec);
  if (!words || words->empty()) {
    lines.push_back(std::string("Desktop entry looks wrong: ") +
                    (words ? "the Exec line names no program" : "a quote is left open: the Exec line cannot be read"));
    return lines;
  }
  if (words->size() > kMostWords || params.size() > kMostParams || params.empty()) {
    lines.push_back("Desktop entry Params: " + std::to_string(params.size()) + " parameters, not matched with " +
                    std::to_string(words->size()) + " words");
    return lines;
  }
  std::vector<ExecArg> args;
  for (const ExecWord& word : *words) args.push_back(Classify(word));

  std::vector<std::string> wrong;
  const std::string program = args.front().written;
  if (params[0] == program || BaseName(params[0]) == BaseName(program)) {
    lines.push_back("Desktop entry Param 0: the program, from " + Quoted(program));
  } else {
    lines.push_back("Desktop entry Param 0: not the program " + Quoted(program) + " of the Exec line");
  }
  size_t file_codes = 0;
  for (size_t i = 1; i < args.size(); ++i) {
    const ExecArg& arg = args[i];
    if (arg.kind == Kind::kSingle || arg.kind == Kind::kList ||
        (arg.kind == Kind::kInside && std::string_view("fFuU").find(arg.code) != std::string_view::npos)) {
      ++file_codes;
    }
    if (arg.kind == Kind::kInside) {
      wrong.push_back(std::string("%") + arg.code + (arg.quoted ? " inside the quoted word " : " inside the word ") +
                      Quoted(arg.written) + ": a launcher may leave it as it is, or cut a name at its spaces");
    } else if (arg.kind == Kind::kGone) {
      wrong.push_back(std::string("%") + arg.code + " is deprecated: launchers give nothing for it");
    }
  }
  if (file_codes > 1) wrong.push_back("more than one of %f %F %u %U: a launcher may take only the first");

  // args[0] and params[0] are the program: the rest are matched from there.
  Matcher matcher(args, params);
  matcher.Cost(1, 1);
  std::vector<std::string> sources(params.size());
  // A word of the line given as written may hold "%f" on purpose (written "%%f").
  std::vector<bool> as_written(params.size(), false);
  for (size_t i = 1, j = 1; i < args.size() || j < params.size();) {
    const size_t taken = matcher.Taken(i, j);
    if (taken == Matcher::kSkip) {
      sources[j++] = "not from the Exec line";
      continue;
    }
    const ExecArg& arg = args[i];
    if (taken == 0 && (arg.kind == Kind::kWord || arg.kind == Kind::kInside || arg.kind == Kind::kOne)) {
      wrong.push_back("the word " + Quoted(arg.written) + " of the Exec line arrived as no parameter");
    }
    for (size_t k = 0; k < taken; ++k) {
      std::string source = Source(arg);
      const bool left_as_is = taken == 1 && IsCodeLeft(params[j]) && params[j][1] == arg.code;
      if (arg.kind == Kind::kIcon && !left_as_is) source += k == 0 ? " (--icon)" : " (the icon)";
      if (arg.kind == Kind::kSingle && taken > 1) {
        source += k == 0 ? "; looks wrong: one " + std::string(arg.code == 'f' ? "file name" : "URL") +
                               " arrived as " + std::to_string(taken) + " parameters (cut at its spaces?)"
                         : ", as part " + std::to_string(k + 1) + " of " + std::to_string(taken);
      }
      sources[j + k] = source;
      as_written[j + k] = arg.kind == Kind::kWord;
    }
    j += taken;
    ++i;
  }
  for (size_t j = 1; j < params.size(); ++j) {
    std::string line = "Desktop entry Param " + std::to_string(j) + ": " + sources[j];
    if (const std::optional<std::string> code = as_written[j] ? std::nullopt : LeftUnexpanded(params[j])) {
      line += "; looks wrong: the field code " + *code + " left unexpanded";
    }
    lines.push_back(line);
  }
  for (const std::string& why : wrong) lines.push_back("Desktop entry looks wrong: " + why);
  return lines;
}

}  // namespace text
