// The host's settings stores: system settings, user settings, sub-application
// settings and the read-only switches, each a table of text values keyed by
// section and ident (letter case ignored in both, as in INI files).
//
// The stores live in a file of their own, apart from the business database, so
// that a rolled-back business transaction never takes a settings write with it.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace vvhost {

enum class SettingsKind { System, User, SubApp, Switches };

class SettingsStores;

// One store. Reads answer the default when the store cannot be read; writes
// answer False with the reason in LastError. Nothing raises.
class SettingsStore {
 public:
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // The value of ident in section, or def when there is none.
  std::string ReadString(const std::string& section, const std::string& ident, const std::string& def);
  // The value read as a switch: "1" or "true" (any case) on, "0" or "false" off,
  // def for anything else or none.
  bool ReadBool(const std::string& section, const std::string& ident, bool def);
  // Stores value under section and ident, replacing what was there.
  bool WriteString(const std::string& section, const std::string& ident, const std::string& value);
  bool WriteBool(const std::string& section, const std::string& ident, bool value);
  bool ValueExists(const std::string& section, const std::string& ident);
  // Removes ident from section; True also when it was not there.
  bool DeleteKey(const std::string& section, const std::string& ident);
  // Removes the section with all its idents.
  bool EraseSection(const std::string& section);
  // The idents of section, in the order they were first written.
  std::vector<std::string> ReadSection(const std::string& section);
  // The sections of the store, in the order they were first written.
  std::vector<std::string> ReadSections();
  const std::string& LastError() const { return lastError_; }

 private:
  friend class SettingsStores;
  SettingsStore(SettingsStores& owner, const char* table) : owner_(owner), table_(table) {}

  // Runs sql on the store's table ("%T" stands for its name) with the texts bound
  // as ?1, ?2, ...; each result row's first column goes to rows when given.
  bool Run(const std::string& sql, const std::vector<const std::string*>& args,
           std::vector<std::string>* rows);

  SettingsStores& owner_;
  const char* table_;
  std::string lastError_;
};

// The four stores in one file.
class SettingsStores {
 public:
  // Opens or creates the settings file at path (a new one 0600); none with the
  // reason in error.
  static std::unique_ptr<SettingsStores> Open(const std::string& path, std::string& error);
  // Opens the settings file at path as it stands, creating and changing nothing:
  // none with the reason in error when it is missing, is no database or lacks
  // the stores' tables.
  static std::unique_ptr<SettingsStores> OpenExisting(const std::string& path, std::string& error);
  ~SettingsStores();
  SettingsStores(const SettingsStores&) = delete;
  SettingsStores& operator=(const SettingsStores&) = delete;

  SettingsStore& Store(SettingsKind kind);
  SettingsStore& System() { return Store(SettingsKind::System); }
  SettingsStore& User() { return Store(SettingsKind::User); }
  SettingsStore& SubApp() { return Store(SettingsKind::SubApp); }
  SettingsStore& Switches() { return Store(SettingsKind::Switches); }

 private:
  // The file opened with SQLite's flags; none with the reason in error.
  static std::unique_ptr<SettingsStores> OpenFile(const std::string& path, int flags, std::string& error);
  friend class SettingsStore;
  explicit SettingsStores(sqlite3* db);

  sqlite3* db_;
  std::vector<std::unique_ptr<SettingsStore>> stores_;
};

}  // namespace vvhost
