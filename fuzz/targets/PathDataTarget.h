#pragma once
// SVG path data: every coordinate read is finite, and the text written from
// what was read reads back to the same text (at 3 decimals and at 17).

#include "Require.h"

#include "model/SVGPath.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kestrova::fuzz {

inline void pathData(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const QList<SubPath> paths = SVGPath::parse(text);
    for (const SubPath& sub : paths)
        for (const PathNode& n : sub.nodes)
            require(n.p.isFinite() && n.i.isFinite() && n.o.isFinite(),
                    "a path node is not finite");
    for (int decimals : {3, 17}) {
        const QString written = SVGPath::write(paths, decimals);
        const QString again = SVGPath::write(SVGPath::parse(written), decimals);
        require(again == written,
                "written path data reads back different: " + written.left(200).toStdString() +
                    " / " + again.left(200).toStdString());
    }
}

} // namespace kestrova::fuzz
