#pragma once
// Exception roots.
//
// `Exception` is the system-wide base that carries a UTF-16 message; a handler
// that must catch every failure of the system catches it. `TCommonException`
// is the root of the system's own exception tree; created without a message its
// text is its own class name. Declare descendants with VC_DECLARE_EXCEPTION so
// the default message follows the class.

#include <exception>
#include <string>

#include "base/Types.h"

class Exception : public std::exception {
public:
  explicit Exception(String Msg);
  ~Exception() override;

  const String& Message() const { return FMessage; }
  // The message as UTF-8, for std::exception users and diagnostics.
  const char* what() const noexcept override;

private:
  String FMessage;
  std::string FWhat;
};

class TCommonException : public Exception {
public:
  TCommonException() : Exception(u"TCommonException") {}
  explicit TCommonException(String Msg) : Exception(std::move(Msg)) {}
};

// Declares `Name` deriving from `Base`; the default constructor gives the class
// name as message, the other takes the message.
#define VC_DECLARE_EXCEPTION(Name, Base)                     \
  class Name : public Base {                                 \
  public:                                                    \
    Name() : Base(u## #Name) {}                              \
    explicit Name(String Msg) : Base(std::move(Msg)) {}      \
  }
