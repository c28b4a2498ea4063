// keys nmk|dak|hp1 TEXT: the key a network name or device password gives,
// as upper-case hex. The one command that prints a key.
#include <optional>
#include <ostream>
#include <string>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "security/keys.h"

namespace corvane::cli {

namespace {

std::optional<security::KeyBlock> deriveKey(const std::string& kind, const std::string& text,
                                            std::size_t& length) {
  if (kind == "nmk") {
    length = security::kAvKeyLength;
    return security::deriveNetworkMembershipKey(text);
  }
  if (kind == "dak") {
    length = security::kAvKeyLength;
    return security::deriveDeviceAccessKey(text);
  }
  if (kind == "hp1") {
    length = security::kHp1KeyLength;
    return security::deriveHomePlug1Key(text);
  }
  return std::nullopt;
}

}  // namespace

int runKeys(CliContext& context, Arguments& args) {
  const std::optional<std::string> kind = args.positional();
  const std::optional<std::string> text = args.positional();
  if (!context.finishArguments(args, "keys")) return kExitUsage;
  if (!kind || !text) {
    context.error("keys: give the kind of key (nmk, dak or hp1) and the text to derive it from");
    return kExitUsage;
  }
  std::size_t length = 0;
  const std::optional<security::KeyBlock> key = deriveKey(*kind, *text, length);
  if (!key) {
    context.error("keys: unknown kind of key \"" + *kind + "\" (nmk, dak or hp1)");
    return kExitUsage;
  }
  context.out() << security::keyHex(key->data(), length) << "\n";
  return kExitOk;
}

}  // namespace corvane::cli
