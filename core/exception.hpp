// The program's exception family: each member carries one fixed static text, answered by message().
// Catchers show message(); what() answers "Unknown exception" for the whole family.
// Constructing any member writes a trace to the debug channel; copies write nothing.
#pragma once

#include <exception>
#include <memory>
#include <string>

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

// A failure whose text is made when it happens: what could not be done (a folder pair, a record)
// and why. Copies share the text.
class run_refused : public exception {
  public:
    explicit run_refused(std::string text);
    const char* message() const noexcept override { return text_->c_str(); }

  private:
    std::shared_ptr<const std::string> text_;
};

// The text that shows a caught failure: message() of the family, the system's text of a file-system
// error, what() of any other standard exception.
std::string failure_text(const std::exception_ptr& failure);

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
