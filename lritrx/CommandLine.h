#pragma once
// A small command-line reader for the subcommands: options of the form
// --name, --name VALUE or --name=VALUE, the common short forms (-o DIR,
// -q, -f F, -h), positional arguments in order, and one error type whose
// message the program prints before exiting with status 2.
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

// One option of a command: its long name (without "--"), an optional short
// letter, the name of its value (null for a flag) and a line of help.
struct OptionRow {
  const char* name;
  char shortName = 0;
  const char* valueName = nullptr;
  const char* help = "";
};

// The short letters every command gives its options of these names.
char CommonShortName(const std::string& longName);

class CommandLine {
 public:
  // `flags` take no value, `valued` take one; anything else starting with
  // "-" is an error. A lone "-" is a positional argument (standard input).
  // The common short letters apply to the names given.
  CommandLine(const std::vector<std::string>& args, const std::set<std::string>& flags,
              const std::set<std::string>& valued);
  CommandLine(const std::vector<std::string>& args, const std::vector<OptionRow>& options);

  bool Has(const std::string& name) const { return present_.count(name) != 0; }
  std::optional<std::string> Value(const std::string& name) const;
  std::string Value(const std::string& name, const std::string& fallback) const;
  // Every value of an option given several times, in order.
  std::vector<std::string> Values(const std::string& name) const;
  long Integer(const std::string& name, long fallback, long min, long max) const;
  double Number(const std::string& name, double fallback) const;
  const std::vector<std::string>& Positional() const { return positional_; }
  // Options in the order given, for tables that apply each in turn.
  const std::vector<std::string>& Order() const { return order_; }

 private:
  void Parse(const std::vector<std::string>& args, const std::vector<OptionRow>& options);

  std::set<std::string> present_;
  std::map<std::string, std::string> values_;
  std::map<std::string, std::vector<std::string>> allValues_;
  std::vector<std::string> positional_;
  std::vector<std::string> order_;
};

// The "options:" block of a help text, one option a line (or two when the
// name is long), from the same table the command line is read with.
std::string OptionsHelp(const std::vector<OptionRow>& options);

}  // namespace lritrx
