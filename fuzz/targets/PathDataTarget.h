#pragma once
// SVG path data: every coordinate read is finite, and what is written reads
// back equal (at 3 decimals and at 17).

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
    // Written and read once, the paths hold rounded values; writing and
    // reading them again changes nothing (a curve whose handles rounded onto
    // its ends may come back written as a line: the same geometry).
    for (int decimals : {3, 17}) {
        const QList<SubPath> once = SVGPath::parse(SVGPath::write(paths, decimals));
        const QString written = SVGPath::write(once, decimals);
        require(SVGPath::parse(written) == once,
                "written path data reads back different: " + written.left(200).toStdString());
    }
}

} // namespace kestrova::fuzz
