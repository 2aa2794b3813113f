#pragma once
// A small command-line reader for the subcommands: options of the form
// --name or --name VALUE, positional arguments in order, and one error
// type whose message the program prints before exiting with status 2.
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace lritrx {

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class CommandLine {
 public:
  // `flags` take no value, `valued` take one; anything else starting with
  // "--" is an error. A lone "-" is a positional argument (standard input).
  CommandLine(const std::vector<std::string>& args, const std::set<std::string>& flags,
              const std::set<std::string>& valued);

  bool Has(const std::string& name) const { return present_.count(name) != 0; }
  std::optional<std::string> Value(const std::string& name) const;
  std::string Value(const std::string& name, const std::string& fallback) const;
  // Every value of an option given several times, in order.
  std::vector<std::string> Values(const std::string& name) const;
  long Integer(const std::string& name, long fallback, long min, long max) const;
  double Number(const std::string& name, double fallback) const;
  const std::vector<std::string>& Positional() const { return positional_; }

 private:
  std::set<std::string> present_;
  std::map<std::string, std::string> values_;
  std::map<std::string, std::vector<std::string>> allValues_;
  std::vector<std::string> positional_;
};

}  // namespace lritrx
