// The tax bureau's channels as the host offers them: file transactions
// (INetManager: 6021 and 6002 through one manager, 6046 and 6028 through the tax
// network's) and the JSON services (IJsonService).
//
// A file transaction is made by the manager for a transaction code, carries a
// request with file attachments, and after Execute holds the answer files, which
// the host has already received onto this machine.
#pragma once

#include <string>

#include "frame/com.h"
#include "frame/host/error_info_intf.h"

namespace vv {

// A file transaction's request file is written as ".xml" (IBusinFuncs::
// NewRequestFile) and sent under its own name with ".zip" (INetAttachment::SetName).
inline constexpr const char* kRequestFileExt = ".xml";
inline constexpr const char* kAttachmentExt = ".zip";

// The head file the bureau adds to every file answer (and to the archives it
// sends); it carries nothing for the library.
inline constexpr const char* kAnswerHeadFileName = "SB_HEAD.xml";

// One file sent with a request.
struct INetAttachment : IInterface {
  static constexpr Guid kIID = "{2709D0B4-59E2-457D-AAD4-1460380EDD9F}"_guid;
  using Parent = IInterface;

  // The name the bureau sees for the file (the library gives a ".zip" name).
  virtual void SetName(const std::string& name) = 0;
  // The local path of the file to send; the host reads it when the transaction runs.
  virtual void SetFileName(const std::string& fileName) = 0;
};

// The request part of a transaction.
struct INetRequest : IInterface {
  static constexpr Guid kIID = "{E210ACF4-763B-4792-8345-A7872DD9CCC7}"_guid;
  using Parent = IInterface;

  // A new attachment, not yet part of the request.
  virtual ComPtr<INetAttachment> NewAttachment() = 0;
  // Appends attachment to the files the request sends.
  virtual void AddAttachment(INetAttachment* attachment) = 0;
};

// One answer file of a transaction.
struct INetFileItem : IInterface {
  static constexpr Guid kIID = "{34C1B9F5-79C0-4923-9280-0D9EDDE905B7}"_guid;
  using Parent = IInterface;

  // The local path of the received file.
  virtual std::string GetFileName() = 0;
};

// The answer files of a transaction, in the order the bureau gave them.
struct INetFileItems : IInterface {
  static constexpr Guid kIID = "{8D520E1C-5981-470E-AFE5-4887FC133E10}"_guid;
  using Parent = IInterface;

  virtual int Count() = 0;
  // The file at index (0 to Count-1); an index outside raises EListError.
  virtual ComPtr<INetFileItem> Get(int index) = 0;
};

// The head of a transaction: the fields the bureau reads before the request.
struct INetTransHead : IInterface {
  static constexpr Guid kIID = "{9C0E58B1-2A7D-4F63-8E14-6B3F0C2D7A51}"_guid;
  using Parent = IInterface;

  // The password field the bureau checks (6028: the MD5 digest of the
  // declaration password's GBK text, 32 lower-case hex digits). A secret: the
  // host never traces, logs or stores it.
  virtual void SetPassword(const std::string& password) = 0;
  // The agent code the request is made for.
  virtual void SetKJYWRBM(const std::string& code) = 0;
  // "Y" when the agent has a registration serial, else "N".
  virtual void SetDJXHFlag(const std::string& flag) = 0;
  // The agent's registration serial (may be empty).
  virtual void SetDJXH(const std::string& serial) = 0;
  // The code of the agent's tax authority.
  virtual void SetZGSWJG(const std::string& code) = 0;
  // The agent's electronic filing account.
  virtual void SetDZBSZH(const std::string& account) = 0;
  // Further request parameters in the parameter-string form ("QYXGXX=Y").
  virtual void SetExtParams(const std::string& params) = 0;
  // The agent's registration-serial change flag.
  virtual void SetDJXHGHBZ(int flag) = 0;
};

// One exchange with the bureau under one transaction code.
struct INetTransaction : IInterface {
  static constexpr Guid kIID = "{345AFBB8-B921-4C09-B0CD-7D942A514425}"_guid;
  using Parent = IInterface;

  // The request to fill before Execute; never none.
  virtual ComPtr<INetRequest> GetRequest() = 0;
  // The answer files; empty (never none) before a successful Execute.
  virtual ComPtr<INetFileItems> GetResponseFiles() = 0;
  // The transaction's head (6002 and 6046 set the agent's fields, 6028 the
  // password); always the same object.
  virtual ComPtr<INetTransHead> GetHead() = 0;
};

struct INetManager : IInterface {
  static constexpr Guid kIID = "{43E006DA-1A48-4B78-B949-8BBBEF12412B}"_guid;
  using Parent = IInterface;

  // A new transaction for the code ("6021"), with an empty request; never none.
  virtual ComPtr<INetTransaction> NewTransaction(const std::string& code) = 0;
  // Sends the transaction's request and receives its answer files. 0 on success;
  // any other answer is a failure whose reason GetLastError holds (6028: -1, 8001,
  // 9001, 9002 and 9999 a channel failure, 1 and 2 a refusal). Never raises.
  virtual int Execute(INetTransaction* transaction) = 0;
  // The error record of the last failed Execute (code and message); never none.
  virtual ComPtr<IErrorInfo> GetLastError() = 0;
  // Whether the bureau can be reached now: 0 when it can. Never raises.
  virtual int TestConnection() = 0;
};

// One exchange with a JSON service of the bureau: the request text the library
// builds and the answer text the channel received. A request may carry a password
// or a ticket: neither the library nor the host traces, logs or keeps it in the clear.
struct IJsonRequest : IInterface {
  static constexpr Guid kIID = "{DA938DCC-40D3-4F81-8A7B-B743F87FB059}"_guid;
  using Parent = IInterface;

  // The request: one JSON object as compact UTF-8 text.
  virtual void SetRequest(const std::string& json) = 0;
  // The answer text as received; empty before Execute and when no answer came.
  virtual std::string GetResponse() = 0;
};

// The tax bureau's JSON services, one service code each ("J034").
struct IJsonService : IInterface {
  static constexpr Guid kIID = "{5A5A5B86-C5CB-407D-9227-0A04319A7D44}"_guid;
  using Parent = IInterface;

  // A new, empty request for the service code; never none.
  virtual ComPtr<IJsonRequest> NewRequest(const std::string& code) = 0;
  // Sends the request and receives its answer. 0 on success; any other value (-1 as
  // a rule) is a failure with the reason in GetLastError, even when an answer text
  // came. Never raises.
  virtual int Execute(IJsonRequest* request) = 0;
  // The error record of the last failed Execute (code and message); never none.
  virtual ComPtr<IErrorInfo> GetLastError() = 0;
};

}  // namespace vv
