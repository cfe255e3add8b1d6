#pragma once
// Catalogue answers: the compact catalogue and the metadata answer of the
// font service are read or refused; a catalogue made from a metadata answer
// reads back with the same number of families.

#include "Require.h"

#include "text/FontStore.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

namespace kestrova::fuzz {

inline void catalog(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto families = FontStore::parseCatalog(bytes)) {
        for (const FontFamily& family : *families) {
            require(!family.name.isEmpty(), "a family without a name");
            (void)family.closest(QStringLiteral("400"));
            (void)family.closest(QStringLiteral("700i"));
        }
    }
    if (const auto made = FontStore::catalogFromMetadata(bytes)) {
        const auto families = FontStore::parseCatalog(*made);
        require(families.has_value(), "a catalogue made from metadata does not read back");
        require(QJsonDocument::fromJson(*made).array().size() == families->size(),
                "a catalogue made from metadata loses families when read");
    }
}

} // namespace kestrova::fuzz
