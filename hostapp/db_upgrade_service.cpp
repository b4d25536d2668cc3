/*
 * Turns an upgrade script into a list of SQL texts and runs that list on a database in one
 * transaction. Upgrade has ReadUpgradeScript parse the whole script before it touches the
 * database, so a malformed script changes nothing. It takes scripts in plain form;
 * InstallSampleUpgradeScripts works apart from it and only moves the enciphered samples from the
 * build's key to another one. Failures come back as false or -1 with the reason in a string.
 */
#include "hostapp/db_upgrade_service.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>

#include "frame/db_transaction.h"
#include "frame/scope.h"
#include "frame/text/text.h"
#include "hostapp/base_funcs.h"
#include "hostapp/program_paths.h"

namespace vvhost {

namespace {

constexpr const char* kRootElement = "upgrade";
constexpr const char* kStatementElement = "statement";

// libxml2's trees and strings need its own free functions; with these deleters unique_ptr releases
// them on each early return.
struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct XmlFree {
  void operator()(xmlChar* text) const { xmlFree(text); }
};

bool IsElement(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

}  // namespace

// After a failure the list can still hold the statements read before the bad one, so use it only
// when the result is true.
bool ReadUpgradeScript(const std::string& file, std::vector<std::string>& statements,
                       std::string& error) {
  statements.clear();
  // No XML_PARSE_NOENT and no DTD loading: entities stay unexpanded and nothing
  // outside the file is fetched.
  xmlResetLastError();
  // The reset above keeps the message of an earlier parse from being reported for this file. The
  // NOERROR and NOWARNING flags stop libxml2 from printing, since the reason goes into error
  // instead.
  std::unique_ptr<xmlDoc, DocFree> doc(
      xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) {
    const xmlError* e = xmlGetLastError();
    error = "cannot read the upgrade script " + file + (e && e->message ? ": " + vv::Trim(e->message) : "");
    return false;
  }
  if (doc->intSubset || doc->extSubset) {
    error = "the upgrade script " + file + " has a document type declaration";
    return false;
  }
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!root || !IsElement(root, kRootElement)) {
    error = "the upgrade script " + file + " has no <upgrade> root element";
    return false;
  }
  // Indentation and comments between statements are skipped; other nodes, such as CDATA or a
  // processing instruction, fail the read.
  for (const xmlNode* node = root->children; node; node = node->next) {
    if (node->type == XML_COMMENT_NODE) continue;
    if (node->type == XML_TEXT_NODE && xmlIsBlankNode(node)) continue;
    if (!IsElement(node, kStatementElement)) {
      error = "the upgrade script " + file + " holds something other than <statement> at line " +
              std::to_string(node->line);
      return false;
    }
    // A nested element is refused because xmlNodeGetContent would merge its text into the SQL.
    // CDATA passes, so a statement can hold a less-than sign unescaped.
    for (const xmlNode* child = node->children; child; child = child->next) {
      if (child->type != XML_TEXT_NODE && child->type != XML_CDATA_SECTION_NODE) {
        error = "the statement at line " + std::to_string(node->line) + " of " + file +
                " holds more than text";
        return false;
      }
    }
    std::unique_ptr<xmlChar, XmlFree> content(xmlNodeGetContent(node));
    std::string sql = vv::Trim(content ? reinterpret_cast<const char*>(content.get()) : "");
    if (sql.empty()) {
      error = "the statement at line " + std::to_string(node->line) + " of " + file + " is empty";
      return false;
    }
    statements.push_back(std::move(sql));
  }
  return true;
}

std::string SampleUpgradeDir() {
  // The build tree's folder beside the programs or one above the tests, else the installed tree's.
  return BesideProgram({"upgrade", "../upgrade", "../" VV_INSTALL_DATADIR "/vevuzodi/upgrade"}) + "/";
}

// upgradeDir must end in a separator, since the names are appended to it directly. Scripts written
// before a failure stay in place, and a later call fills only the gaps.
bool InstallSampleUpgradeScripts(const std::string& upgradeDir, const std::string& key,
                                 const std::string& tempDir, std::string& error) {
  namespace fs = std::filesystem;
  const std::string source = SampleUpgradeDir();
  std::string buildKey;
  std::getline(std::ifstream(source + "upgrade.key"), buildKey);
  // A key file that cannot be opened leaves the string empty too, so both cases end here.
  if (buildKey.empty()) {
    error = "no key for the sample upgrade scripts in " + source;
    return false;
  }
  ComPtr<BaseFuncs> funcs = vv::Make<BaseFuncs>();
  funcs->tempDir = tempDir;
  for (const char* name : kSampleUpgradeScripts) {
    const std::string target = upgradeDir + name;
    std::error_code ec;
    // A file already present is kept whatever key it was made under. With ec the test does not
    // throw; an error counts as absent.
    if (fs::exists(target, ec)) continue;
    vv::TempPath plain(funcs->GetTempFileName(".xml"));
    bool done = funcs->DecryptFile(source + name, plain.Path(), buildKey, 0);
    if (!done) error = "cannot decipher " + source + name + ": " + funcs->lastError;
    if (done) done = EncryptFile(plain.Path(), target, key, error);
    if (!done) return false;
  }
  return true;
}

int DBUpgradeService::Upgrade(const std::string& scriptFile, vv::IDBMechanism* db, int flag) {
  Note("Upgrade", {scriptFile, db ? "db" : "none", std::to_string(flag)});
  lastError.clear();
  std::vector<std::string> statements;
  if (!ReadUpgradeScript(scriptFile, statements, lastError)) return -1;
  if (!db) {
    lastError = "no database to upgrade";
    return -1;
  }
  try {
    vv::TransactionScope transaction(db, vv::TransactionMode::kOwn);
    ComPtr<vv::IDBCommand> command = db->NewCommand(nullptr);
    for (size_t i = 0; i < statements.size(); ++i) {
      if (!command->ExecSQL(statements[i])) {
        lastError = "statement " + std::to_string(i + 1) + " of " + scriptFile + " failed: " +
                    command->GetLastError();
        // Leaving the scope without Commit is what undoes the statements that already ran.
        return -1;
      }
    }
    transaction.Commit();
  } catch (const std::exception& e) {
    lastError = e.what();
    return -1;
  }
  // Counts statement elements, not SQL statements: two elements, the first holding two statements
  // joined by a semicolon, give 2. An empty root element gives 0, which is still a success.
  return static_cast<int>(statements.size());
}

}  // namespace vvhost
