// The program's exception family: each member carries one fixed static text, answered by message().
// Catchers show message(); what() answers "Unknown exception" for the whole family.
// Constructing any member writes a trace to the debug channel; copies write nothing.
#pragma once

#include <exception>

namespace bv::core {

class exception : public std::exception {
  public:
    explicit exception(const char* message);
    exception(const exception&) = default;
    exception& operator=(const exception&) = default;
    ~exception() override = default;

    const char* what() const noexcept override;
    virtual const char* message() const noexcept { return message_; }

  private:
    const char* message_;
};

namespace validate {
class bad_parameter : public exception {
  public:
    bad_parameter() : exception("bad parameter") {}
};
}  // namespace validate

namespace application {
class data_bad_object : public exception {
  public:
    data_bad_object() : exception("bad object") {}
};
class data_bad_io : public exception {
  public:
    data_bad_io() : exception("bad io") {}
};
}  // namespace application

}  // namespace bv::core
