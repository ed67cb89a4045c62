// The one conversion wherever a std::string of the program meets a QString of the toolkit: the
// program's texts are UTF-8 bytes. Pure functions, callable from any thread.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace bv::gui {

inline QString to_qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string from_qstring(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace bv::gui
