// The sample bureau's world: the taxpayers it knows (bureau/taxpayers.json) and the
// filing deadlines it gives (bureau/deadlines.json). A bureau answering from the
// world answers each request for the taxpayer the request names, from that
// taxpayer's sample answers, and refuses a taxpayer it does not know with its own
// failure answer; J027 is answered per form and tax period from the deadlines.
//
// Each taxpayer has one registration serial, one tax office and one name, which
// every answer the world names for it carries (the sample data's own test holds
// the answers to it).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vvhost {

class SampleWorld {
 public:
  struct Taxpayer {
    std::string nsrsbh;
    std::string djxh;
    std::string name;
    std::string office;    // the tax office's code (ZGSWJG)
    std::string branchOf;  // the head office's taxpayer number; "" for none
    std::map<std::string, std::string> answers;  // transaction or service code -> sample answer
  };
  // One filing deadline of the table: form, tax period (yyyyMMdd) and deadline.
  struct Deadline {
    std::string form;
    std::string start;
    std::string end;
    std::string deadline;
  };

  // The world of the bureau folder dir (ending in '/', as SampleBureauDir answers
  // it); none with the reason in error when a table cannot be read.
  static std::shared_ptr<const SampleWorld> Load(const std::string& dir, std::string& error);
  // The world of the sample bureau beside the programs.
  static std::shared_ptr<const SampleWorld> LoadSample(std::string& error);

  const std::string& Dir() const { return dir_; }
  const std::vector<Taxpayer>& Taxpayers() const { return taxpayers_; }
  const std::vector<Deadline>& Deadlines() const { return deadlines_; }
  // The taxpayer of that number, or of that registration serial; none when the
  // world does not know it (or the text is empty).
  const Taxpayer* FindByNsrsbh(const std::string& nsrsbh) const;
  const Taxpayer* FindByDjxh(const std::string& djxh) const;
  // The taxpayer every ticket logs in.
  const Taxpayer* TicketHolder() const { return FindByNsrsbh(ticketHolder_); }
  // True when the world answers code: some taxpayer has an answer of it, or it
  // refuses with it.
  bool Answers(const std::string& code) const;
  // The sample answer of code for taxpayer; refused tells that it is the world's
  // refusal (taxpayer unknown, or without an answer of code).
  std::string AnswerOf(const std::string& code, const Taxpayer* taxpayer, bool& refused) const;
  // The deadline of form for the tax period start..end; "" when the table has none.
  std::string DeadlineOf(const std::string& form, const std::string& start, const std::string& end) const;

 private:
  std::string dir_;
  std::vector<Taxpayer> taxpayers_;
  std::vector<Deadline> deadlines_;
  std::string ticketHolder_;
  std::map<std::string, std::string> refusals_;
};

}  // namespace vvhost
