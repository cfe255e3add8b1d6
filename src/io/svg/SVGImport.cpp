#include "io/svg/SVGImport.h"

namespace kestrova::SVGImport {

QList<Item> read(const QByteArray&) {
    return {};
}

} // namespace kestrova::SVGImport
