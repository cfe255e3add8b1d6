#pragma once
// How the interface checks write values into their details, and the chat
// reply they paste.

#include "platform/Rect.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>

namespace kestrova::selfcheck::iface {

// A text's gap kerning: gap index → thousandths of an em.
using Kerning = std::map<std::int64_t, double>;

// The shortest decimal that reads back as the same number, with at least
// one digit after the point: "144.0", "0.25", "-40.0", "inf".
QString num(double value);
QString boolText(bool value);
// "(width, height)".
QString sizeText(double width, double height);
// "(x, y, width, height)".
QString rectText(const Rect& rect);
// ["a", "b"]; [] when empty.
QString listText(const QStringList& items);
// [1: -40.0, 3: 10.0]; [:] when empty or missing.
QString kerningText(const std::optional<Kerning>& kerning);

// A chat assistant's answer holding an SVG badge in a fenced code block.
const QString& chatReply();

} // namespace kestrova::selfcheck::iface
