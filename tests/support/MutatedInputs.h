#pragma once
// Inputs for the replays of the readers. Mutations of text in the style of
// a coverage fuzzer: replace, insert, erase and duplicate bytes, biased
// towards bytes and tokens that matter to the grammar, and flip bits. The
// same seed and settings give the same inputs on every run. Also the shared
// corpus of hand-written path data.

#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kestrova::test {

struct Mutations {
    std::string alphabet;       // the grammar's bytes
    unsigned maxSteps = 6;      // mutations in one call: 1 to this many
    unsigned maxErase = 12;     // bytes one erase removes: 1 to this many
    unsigned maxDuplicate = 40; // bytes one duplication copies: 1 to this many
    // Inserted whole; without tokens, one to three copies of a grammar byte.
    std::vector<std::string> tokens;
    // Huge or odd numbers, inserted whole; without them, no such mutation.
    std::vector<std::string> numbers;
};

class ByteMutator {
public:
    ByteMutator(std::uint32_t seed, Mutations mutations) : rng(seed), m(std::move(mutations)) {}

    std::string mutate(std::string s) {
        const unsigned steps = 1 + rng() % m.maxSteps;
        for (unsigned k = 0; k < steps; ++k) {
            const std::size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
            switch (rng() % (m.numbers.empty() ? 6 : 7)) {
            case 0: // replace with a grammar byte
                if (at < s.size()) s[at] = pick();
                break;
            case 1: // insert a token that matters to the reader
                if (m.tokens.empty())
                    s.insert(at, std::string(1 + rng() % 3, pick()));
                else
                    s.insert(at, m.tokens[rng() % m.tokens.size()]);
                break;
            case 2: // erase a range
                if (at < s.size()) s.erase(at, 1 + rng() % m.maxErase);
                break;
            case 3: { // duplicate a range (nesting, repeated attributes)
                if (at >= s.size()) break;
                const std::string piece = s.substr(at, 1 + rng() % m.maxDuplicate);
                s.insert(rng() % (s.size() + 1), piece);
                break;
            }
            case 4: // any byte at all
                if (at < s.size()) s[at] = char(rng() % 256);
                break;
            case 5: // a flipped bit
                if (at < s.size()) s[at] = char(s[at] ^ (1 << (rng() % 8)));
                break;
            case 6: // a huge or odd number
                s.insert(at, m.numbers[rng() % m.numbers.size()]);
                break;
            }
        }
        return s;
    }

private:
    char pick() { return m.alphabet[rng() % m.alphabet.size()]; }

    std::mt19937 rng;
    Mutations m;
};

// The shared corpus of hand-written path data, one path per line.
inline std::vector<std::string> pathDataCorpus() {
    std::vector<std::string> out;
    std::ifstream in(KESTROVA_FIXTURES_DIR "/path-data-corpus.txt");
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') out.push_back(line);
    return out;
}

} // namespace kestrova::test
