// The tax bureau's channels as the host offers them: file transactions
// (INetManager: 6021 and 6002 through one manager, 6046 and 6028 through the tax
// network's) and the JSON services (IJsonService).
#pragma once

#include <string>

#include "frame/com.h"
#include "frame/host/error_info_intf.h"

namespace vv {

// --- transaction 6028 (the declaration-password check): head and transaction ---
// The head of a transaction: the fields the bureau reads before the request.
struct INetTransHead : IInterface {
  static constexpr Guid kIID = "{9C0E58B1-2A7D-4F63-8E14-6B3F0C2D7A51}"_guid;
  using Parent = IInterface;

  // The password field the bureau checks (6028: the MD5 digest of the
  // declaration password's GBK text, 32 lower-case hex digits). A secret: the
  // host never traces, logs or stores it.
  virtual void SetPassword(const std::string& password) = 0;
};

// One transaction with the bureau, made by INetManager::NewTransaction.
struct INetTransaction : IInterface {
  static constexpr Guid kIID = "{3E7B2C90-51D4-4A8F-9B26-D07A4E1F8C35}"_guid;
  using Parent = IInterface;

  // The transaction's head; always the same object.
  virtual ComPtr<INetTransHead> GetHead() = 0;
};
// --- end transaction 6028 ---

struct INetManager : IInterface {
  static constexpr Guid kIID = "{43E006DA-1A48-4B78-B949-8BBBEF12412B}"_guid;
  using Parent = IInterface;

  // --- transaction 6028 ---
  // A new transaction of the bureau's code ("6028"), for the current company.
  virtual ComPtr<INetTransaction> NewTransaction(const std::string& code) = 0;
  // Sends the transaction and waits for the bureau's answer: its result code
  // (6028: 0 accepted; -1, 8001, 9001, 9002, 9999 a channel failure; 1 and 2
  // refused), the reason in GetLastError when it is not 0. Never raises.
  virtual int Execute(INetTransaction* transaction) = 0;
  // The reason of the last Execute that did not answer 0.
  virtual ComPtr<IErrorInfo> GetLastError() = 0;
  // --- end transaction 6028 ---
};

struct IJsonService : IInterface {
  static constexpr Guid kIID = "{5A5A5B86-C5CB-407D-9227-0A04319A7D44}"_guid;
  using Parent = IInterface;
};

}  // namespace vv
