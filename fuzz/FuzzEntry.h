#pragma once
// The libFuzzer entry points of one target: a core application object for
// Qt's services, then every input through the target's check.

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <memory>

#define KESTROVA_FUZZ_ENTRY(check)                                                                 \
    extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {                                 \
        static std::unique_ptr<QCoreApplication> app =                                             \
            std::make_unique<QCoreApplication>(*argc, *argv);                                      \
        return 0;                                                                                  \
    }                                                                                              \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {            \
        check(data, size);                                                                         \
        return 0;                                                                                  \
    }
