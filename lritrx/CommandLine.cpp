/*
 * Turns an argument list into options and positional arguments in a single pass, driven by a table
 * of OptionRow. Both constructors end in Parse, which files each option under its long name
 * whichever form was typed. The getters then only look up the stored text, and numbers are checked
 * when asked for, so a malformed number throws UsageError there and not during construction.
 */
#include "lritrx/CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace lritrx {

char CommonShortName(const std::string& longName) {
  static const std::map<std::string, char> common = {
      {"out", 'o'}, {"quiet", 'q'}, {"format", 'f'}, {"help", 'h'}};
  auto it = common.find(longName);
  return it == common.end() ? 0 : it->second;
}

CommandLine::CommandLine(const std::vector<std::string>& args, const std::set<std::string>& flags,
                         const std::set<std::string>& valued) {
  std::vector<std::string> names(flags.begin(), flags.end());
  names.insert(names.end(), valued.begin(), valued.end());
  std::vector<OptionRow> options;
  // The rows borrow their name pointers from `names`, which must therefore stay alive and
  // unchanged until Parse returns. Parse copies the names it keeps.
  for (const std::string& n : names)
    options.push_back({n.c_str(), CommonShortName(n), valued.count(n) ? "VALUE" : nullptr, ""});
  Parse(args, options);
}

CommandLine::CommandLine(const std::vector<std::string>& args,
                         const std::vector<OptionRow>& options) {
  Parse(args, options);
}

void CommandLine::Parse(const std::vector<std::string>& args,
                        const std::vector<OptionRow>& options) {
  auto byName = [&](const std::string& name) -> const OptionRow* {
    for (const OptionRow& o : options)
      if (name == o.name) return &o;
    return nullptr;
  };
  auto byLetter = [&](char letter) -> const OptionRow* {
    for (const OptionRow& o : options)
      if (o.shortName == letter) return &o;
    return nullptr;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const OptionRow* option = nullptr;
    std::string value, shown = a;
    bool inlineValue = false;
    // A bare "--" is too short for this branch and falls to the next, where it is looked up as the
    // letter '-'.
    if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      std::string name = a.substr(2);
      // Splits at the first '=' only: "--out=a=b" gives the value "a=b", and "--out=" gives an
      // empty value that still counts as given.
      if (auto eq = name.find('='); eq != std::string::npos) {
        value = name.substr(eq + 1);
        name = name.substr(0, eq);
        inlineValue = true;
      }
      option = byName(name);
      shown = "--" + name;
    } else if (a.size() > 1 && a[0] == '-') {
      option = byLetter(a[1]);
      shown = a.substr(0, 2);
      if (option && a.size() > 2) {
        // "-oDIR"; a flag takes nothing after its letter.
        if (!option->valueName) option = nullptr;
        else {
          value = a.substr(2);
          inlineValue = true;
        }
      }
      // Shows the whole argument, so "-qx" is reported as typed and not as "-q".
      if (!option) shown = a;
    } else {
      positional_.push_back(a);
      continue;
    }
    if (!option) throw UsageError("unknown option " + shown);
    std::string name = option->name;
    if (!option->valueName) {
      if (inlineValue) throw UsageError("option " + shown + " takes no value");
    } else {
      if (!inlineValue) {
        if (i + 1 >= args.size()) throw UsageError("option " + shown + " needs a value");
        // The next argument is taken whatever it looks like, so a value may start with "-", as a
        // negative number does. Advancing i keeps it from being read again as an option.
        value = args[++i];
      }
      // The last value given wins here, while allValues_ keeps each one.
      values_[name] = value;
      allValues_[name].push_back(value);
    }
    present_.insert(name);
    order_.push_back(name);
  }
}

std::optional<std::string> CommandLine::Value(const std::string& name) const {
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> CommandLine::Values(const std::string& name) const {
  auto it = allValues_.find(name);
  return it == allValues_.end() ? std::vector<std::string>{} : it->second;
}

std::string CommandLine::Value(const std::string& name, const std::string& fallback) const {
  return Value(name).value_or(fallback);
}

long CommandLine::Integer(const std::string& name, long fallback, long min, long max) const {
  auto v = Value(name);
  if (!v) return fallback;
  errno = 0;
  char* end = nullptr;
  long n = std::strtol(v->c_str(), &end, 10);
  // Text left after the digits, as in "12x", stops `end` early, and a number too large for long
  // sets errno, which is why it is cleared before the call.
  if (v->empty() || *end != '\0' || errno != 0 || n < min || n > max)
    throw UsageError("--" + name + " needs a whole number from " + std::to_string(min) + " to " +
                     std::to_string(max) + ", not '" + *v + "'");
  return n;
}

double CommandLine::Number(const std::string& name, double fallback) const {
  auto v = Value(name);
  if (!v) return fallback;
  char* end = nullptr;
  double d = std::strtod(v->c_str(), &end);
  // NaN is refused because it compares false with every bound a caller might test.
  if (v->empty() || *end != '\0' || std::isnan(d))
    throw UsageError("--" + name + " needs a number, not '" + *v + "'");
  return d;
}

std::string OptionsHelp(const std::vector<OptionRow>& options) {
  constexpr size_t kColumn = 22;
  std::string out = "options:\n";
  for (const OptionRow& o : options) {
    std::string left = "  ";
    left += o.shortName ? std::string("-") + o.shortName + ", " : std::string("    ");
    left += std::string("--") + o.name;
    if (o.valueName) left += std::string(" ") + o.valueName;
    // Help texts may run over several lines, each starting at the column.
    std::string help = o.help;
    std::string indent(kColumn, ' ');
    // Steps past the newline and the indent just inserted, to search on from the next line's own
    // text.
    for (size_t at = 0; (at = help.find('\n', at)) != std::string::npos; at += kColumn + 1)
      help.insert(at + 1, indent);
    // Keeps at least two spaces before the help: "  -o, --out DIR" is 15 characters and gets 7
    // spaces, while a left part over 20 puts its help on the next line.
    if (left.size() + 2 > kColumn) out += left + "\n" + indent + help + "\n";
    else out += left + std::string(kColumn - left.size(), ' ') + help + "\n";
  }
  return out;
}

}  // namespace lritrx
