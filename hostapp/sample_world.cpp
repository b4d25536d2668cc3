/*
 * Loads the bureau's two JSON tables into an object that is constant from then on, and answers
 * lookups from it by linear search or by map. A caller first finds a taxpayer, then passes that
 * pointer, null included, to AnswerOf, which falls back to the refusals. Load gives either a
 * complete world or none.
 */
#include "hostapp/sample_world.h"

#include "hostapp/owner_files.h"
#include "hostapp/bureau_stand_ins.h"
#include "support/json.h"

namespace vvhost {

namespace {

// The JSON table at path; False with the reason in error.
bool ReadTable(const std::string& path, vv::Json& table, std::string& error) {
  std::string text, why;
  if (!ReadWholeFile(path, text, error)) return false;
  if (vv::TryParseJson(text, table, why)) return true;
  // A read failure leaves the reason ReadWholeFile gave; a parse failure gets the path put in
  // front here.
  error = path + ": " + why;
  return false;
}

}  // namespace

std::shared_ptr<const SampleWorld> SampleWorld::Load(const std::string& dir, std::string& error) {
  auto world = std::make_shared<SampleWorld>();
  world->dir_ = dir;
  vv::Json taxpayers, deadlines;
  if (!ReadTable(dir + "taxpayers.json", taxpayers, error) || !ReadTable(dir + "deadlines.json", deadlines, error))
    return nullptr;
  // A malformed row raises JsonError out of the loops, and the half-filled world is dropped with
  // its shared pointer, so no caller sees it.
  try {
    for (const vv::Json& row : vv::JsonArrayAt(taxpayers, "taxpayers")) {
      Taxpayer t{vv::JsonTextAt(row, "nsrsbh"), vv::JsonTextAt(row, "djxh"), vv::JsonTextAt(row, "name"),
                 vv::JsonTextAt(row, "office"), vv::JsonTextAt(row, "branchOf"), {}};
      for (const auto& [code, answer] : vv::JsonObjectAt(row, "answers").items())
        t.answers[code] = vv::JsonTextAt(row, "answers." + code);
      world->taxpayers_.push_back(std::move(t));
    }
    world->ticketHolder_ = vv::JsonTextAt(taxpayers, "ticketHolder");
    for (const auto& [code, answer] : vv::JsonObjectAt(taxpayers, "refusals").items())
      world->refusals_[code] = vv::JsonTextAt(taxpayers, "refusals." + code);
    for (const vv::Json& row : vv::JsonArrayAt(deadlines, "deadlines"))
      world->deadlines_.push_back({vv::JsonTextAt(row, "yzpzzldm"), vv::JsonTextAt(row, "skssqq"),
                                   vv::JsonTextAt(row, "skssqz"), vv::JsonTextAt(row, "sbqx")});
  } catch (const vv::JsonError& e) {
    error = "the sample bureau's tables in " + dir + ": " + e.what();
    return nullptr;
  }
  return world;
}

std::shared_ptr<const SampleWorld> SampleWorld::LoadSample(std::string& error) {
  return Load(SampleBureauDir(), error);
}

// The pointer leads into taxpayers_ and is good only while the world lives. Among duplicates the
// first row wins. An empty text must match nothing, or it would find a row whose own number is
// empty.
const SampleWorld::Taxpayer* SampleWorld::FindByNsrsbh(const std::string& nsrsbh) const {
  for (const Taxpayer& t : taxpayers_)
    if (!nsrsbh.empty() && t.nsrsbh == nsrsbh) return &t;
  return nullptr;
}

const SampleWorld::Taxpayer* SampleWorld::FindByDjxh(const std::string& djxh) const {
  for (const Taxpayer& t : taxpayers_)
    if (!djxh.empty() && t.djxh == djxh) return &t;
  return nullptr;
}

bool SampleWorld::Answers(const std::string& code) const {
  if (refusals_.count(code)) return true;
  for (const Taxpayer& t : taxpayers_)
    if (t.answers.count(code)) return true;
  return false;
}

std::string SampleWorld::AnswerOf(const std::string& code, const Taxpayer* taxpayer, bool& refused) const {
  // Without a taxpayer this iterator belongs to no map; the short-circuit below sets refused
  // before it could be compared or read.
  const auto own = taxpayer ? taxpayer->answers.find(code) : std::map<std::string, std::string>::const_iterator();
  refused = !taxpayer || own == taxpayer->answers.end();
  if (!refused) return own->second;
  const auto refusal = refusals_.find(code);
  // A code with neither an answer nor a refusal gives empty text with refused still true.
  return refusal == refusals_.end() ? "" : refusal->second;
}

std::string SampleWorld::DeadlineOf(const std::string& form, const std::string& start,
                                    const std::string& end) const {
  // All three are compared as exact text, so a period written 2024-01-01 does not match a row
  // holding 20240101.
  for (const Deadline& d : deadlines_)
    if (d.form == form && d.start == start && d.end == end) return d.deadline;
  return "";
}

}  // namespace vvhost
