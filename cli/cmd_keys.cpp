// SPDX-License-Identifier: GPL-3.0-or-later
// keys nmk|dak|hp1 TEXT: the key a network name or device password gives,
// as upper-case hex. The one command that prints a key.
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "security/keys.h"

namespace corvane::cli {

namespace {

struct KindRow {
  std::string_view name;
  security::KeyKind kind;
  std::size_t keyLength;
};

constexpr KindRow kKinds[] = {
    {"nmk", security::KeyKind::NetworkMembership, security::kAvKeyLength},
    {"dak", security::KeyKind::DeviceAccess, security::kAvKeyLength},
    {"hp1", security::KeyKind::HomePlug1, security::kHp1KeyLength},
};

const KindRow* findKind(const std::string& name) {
  for (const KindRow& row : kKinds)
    if (row.name == name) return &row;
  return nullptr;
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
  const KindRow* row = findKind(*kind);
  if (!row) {
    context.error("keys: unknown kind of key \"" + *kind + "\" (nmk, dak or hp1)");
    return kExitUsage;
  }
  const std::optional<security::KeyBlock> key = security::deriveCheckedKey(row->kind, *text);
  if (!key) {
    // Cut to fit, a longer text would give the key of another text.
    context.error("keys: the text for " + *kind + " must be 1 to " +
                  std::to_string(security::derivationTextLimit(row->kind)) + " bytes; it is " +
                  std::to_string(text->size()));
    return kExitUsage;
  }
  context.out() << security::keyHex(key->data(), row->keyLength) << "\n";
  return kExitOk;
}

}  // namespace corvane::cli
