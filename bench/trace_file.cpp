// The program's whole trace of a grey picture file, in a process that loads
// nothing of Qt (as a tracer program loads only its C libraries): the
// greymap read and decoded, rastered and traced by the tracer's own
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
#include "platform/Numbers.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestrova;

namespace {

// A file's bytes, mapped and read in at once (page by page on first touch,
// a page costs a trap each); empty when it cannot be read.
class MappedFile {
public:
    explicit MappedFile(const char* path) {
        const int fd = open(path, O_RDONLY);
        if (fd < 0) return;
        struct stat st {};
        if (fstat(fd, &st) == 0 && st.st_size > 0) {
            size_ = static_cast<std::size_t>(st.st_size);
            void* p = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
            if (p != MAP_FAILED) data_ = static_cast<const char*>(p);
        }
        close(fd);
    }
    ~MappedFile() {
        if (data_) munmap(const_cast<char*>(data_), size_);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool ok() const { return data_ != nullptr; }
    std::string_view bytes() const { return {data_, size_}; }

private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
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
    // The file's mapping is given back as soon as its values are copied,
    // and the picture's values as soon as they are rastered: memory given
    // back while the process still has one thread is unmapped without
    // telling other cores, and a later stage reuses the picture's block
    // instead of faulting in fresh pages.
    Greymap::Result picture;
    {
        const MappedFile file(argv[1]);
        if (!file.ok()) {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 1;
        }
        picture = Greymap::read(file.bytes());
    }
    if (!picture.picture) {
        std::fprintf(stderr, "%s: %s\n", argv[1], picture.error.c_str());
        return 1;
    }
    const int pictureW = picture.picture->w, pictureH = picture.picture->h;
    laps.lap("decode");
    const auto bitmap = Tracer::bitmap(
        Tracer::GreyView{picture.picture->values.data(), pictureW, pictureH, pictureW});
    if (!bitmap) return 1;
    picture.picture.reset();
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
