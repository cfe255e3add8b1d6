#pragma once
// A fixture for SVG reader tests that read text: a font store on the
// shipped catalogue with nothing fetched, and fresh geometry caches.

#include "pathops/Geometry.h"
#include "text/FontStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrova::test {

class OfflineFontsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        FontStore::setShared(std::make_unique<FontStore>(FontStore::Config::offline(dir.path())));
        Geometry::resetShared();
    }
    void TearDown() override {
        Geometry::resetShared();
        FontStore::setShared(nullptr);
    }
    QTemporaryDir dir;
};

} // namespace kestrova::test
