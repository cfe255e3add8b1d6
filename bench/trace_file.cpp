// The program's whole trace of a grey picture file, in a process that loads
// nothing of Qt (as a tracer program loads only its C libraries): the
// greymap read and decoded (a binary 8-bit one's values used where they were
// read), rastered and traced by the tracer's own
// functions (those the program calls; it makes the outlines its document's
// sub-paths), scaled back to picture pixels and written as an SVG document
// whose units are picture pixels, one black path as the program exports a
// traced picture (by the program's path data writer). Used to hold the tracer's whole process
// against another tracer program's; pictures in other formats go through bench_tracer --trace-file.
//
//   bench_trace_file IN.pgm OUT.svg
//
// With TRACE_STAGES set, prints the wall and CPU time and the page faults
// of each stage ("start": everything before the file is read).
#include "StageLaps.h"

#include "model/SVGPath.h"
#include "pathops/Greymap.h"
#include "pathops/Tracer.h"
#include "platform/LargeMemory.h"
#include "platform/Numbers.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestrova;

namespace {

// A file's bytes, read into large memory (a picture's in one huge page
// where it fits, which costs one trap, rather than a trap for every page of
// ordinary memory or of a mapping of the file, whose pages also cost their
// unmapping); empty when it cannot be read.
class FileBytes {
public:
    explicit FileBytes(const char* path) {
        const int fd = open(path, O_RDONLY);
        if (fd < 0) return;
        struct stat st {};
        if (fstat(fd, &st) == 0 && st.st_size > 0) {
            const auto size = static_cast<std::size_t>(st.st_size);
            try {
                block_.emplace(size);
            } catch (const std::bad_alloc&) {
                close(fd);
                return;
            }
            std::size_t done = 0;
            while (done < size) {
                const ssize_t n = read(fd, block_->data() + done, size - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            if (done < size) block_.reset();
        }
        close(fd);
    }

    bool ok() const { return block_.has_value(); }
    std::string_view bytes() const { return {block_->data(), block_->size()}; }

private:
    std::optional<LargeMemory::Block<char>> block_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IN.pgm OUT.svg\n", argv[0]);
        return 2;
    }
    // A short run: memory once freed is kept for the next request rather
    // than given back to the system, and large blocks come from the heap
    // rather than mappings of their own, so that pages are not faulted in
    // again and again (every first touch of a page traps, which costs tens
    // of microseconds on a virtual machine).
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    bench::StageLaps laps(std::getenv("TRACE_STAGES") != nullptr);
    laps.lap("start");
    // A binary 8-bit greymap is rastered from the file's bytes, its values
    // read where they lie; any other is decoded first, and the file's bytes
    // given back once its values are copied. The file and the decoded
    // picture are given back once rastered, so that a later stage reuses
    // their block instead of faulting in fresh pages.
    std::optional<FileBytes> file;
    file.emplace(argv[1]);
    if (!file->ok()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    Greymap::Result decoded;
    Tracer::GreyView grey;
    if (const auto view = Greymap::view(file->bytes())) {
        grey = {view->values, view->w, view->h, view->w};
    } else {
        decoded = Greymap::read(file->bytes());
        file.reset();
        if (!decoded.picture) {
            std::fprintf(stderr, "%s: %s\n", argv[1], decoded.error.c_str());
            return 1;
        }
        const Greymap::Picture& picture = *decoded.picture;
        grey = {picture.values.data(), picture.w, picture.h, picture.w};
    }
    const int pictureW = grey.w, pictureH = grey.h;
    laps.lap("decode");
    const auto bitmap = Tracer::bitmap(grey);
    if (!bitmap) return 1;
    file.reset();
    decoded.picture.reset();
    laps.lap("bitmap");
    std::vector<Tracer::Outline> traced = Tracer::outlines(*bitmap, Tracer::Options{});
    laps.lap("trace");
    // Back to picture pixels.
    const double sx = double(pictureW) / bitmap->w, sy = double(pictureH) / bitmap->h;
    for (Tracer::Outline& nodes : traced)
        for (PathNode& node : nodes) {
            node.p = {node.p.x * sx, node.p.y * sy};
            node.i = {node.i.x * sx, node.i.y * sy};
            node.o = {node.o.x * sx, node.o.y * sy};
        }
    // Written out as it is made, through one buffer that is emptied into the
    // file whenever it holds a block, rather than grown to the whole
    // document: fresh memory costs a trap per page.
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    constexpr std::size_t block = 16 << 10;
    std::string svg;
    svg.reserve(2 * block);
    bool written = true;
    const auto flush = [&](std::size_t atLeast) {
        if (svg.size() < atLeast) return;
        written = written && std::fwrite(svg.data(), 1, svg.size(), out) == svg.size();
        svg.clear();
    };
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
           formatFixedStd(pictureW / 72.0, 5) + "in\" height=\"" +
           formatFixedStd(pictureH / 72.0, 5) + "in\" viewBox=\"0 0 " + std::to_string(pictureW) +
           ' ' + std::to_string(pictureH) + "\">\n";
    if (!traced.empty()) {
        svg += "  <path id=\"layer_\" d=\"";
        for (const Tracer::Outline& nodes : traced) {
            SVGPath::append(svg, nodes, true, 3);
            flush(block);
        }
        svg += "\" fill=\"#000000\"/>\n";
    }
    svg += "</svg>\n";
    flush(0);
    if (std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    laps.lap("svg");
    return 0;
}
