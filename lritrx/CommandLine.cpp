#include "lritrx/CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace lritrx {

CommandLine::CommandLine(const std::vector<std::string>& args, const std::set<std::string>& flags,
                         const std::set<std::string>& valued) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      std::string name = a.substr(2), value;
      bool inlineValue = false;
      if (auto eq = name.find('='); eq != std::string::npos) {
        value = name.substr(eq + 1);
        name = name.substr(0, eq);
        inlineValue = true;
      }
      if (flags.count(name)) {
        if (inlineValue) throw UsageError("option --" + name + " takes no value");
        present_.insert(name);
      } else if (valued.count(name)) {
        if (!inlineValue) {
          if (i + 1 >= args.size()) throw UsageError("option --" + name + " needs a value");
          value = args[++i];
        }
        present_.insert(name);
        values_[name] = value;
        allValues_[name].push_back(value);
      } else {
        throw UsageError("unknown option " + a);
      }
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      throw UsageError("unknown option " + a);
    } else {
      positional_.push_back(a);
    }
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
  if (v->empty() || *end != '\0' || std::isnan(d))
    throw UsageError("--" + name + " needs a number, not '" + *v + "'");
  return d;
}

}  // namespace lritrx
