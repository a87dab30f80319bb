// Writes the four default event sounds into the folder given as the only argument: short bell
// chimes, 16-bit PCM mono at 44100 Hz. The start cues rise and the finish cues fall, and each cue
// has its own pitch, so the phases of a check can be told apart by ear.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int SampleRate = 44100;

struct Note {
    double frequency; // Hz
    double start;     // seconds from the beginning of the chime
    double level;     // relative loudness
};

struct Chime {
    const char *fileName;
    double length; // seconds
    std::vector<Note> notes;
};

// A struck bell: a few harmonic partials that die away, the higher ones faster.
double bell(double frequency, double t)
{
    struct Partial {
        double ratio;
        double level;
        double decay; // per second
    };
    static constexpr Partial partials[] = {
        {1.0, 1.0, 5.0}, {2.0, 0.35, 8.0}, {3.0, 0.12, 12.0}, {4.2, 0.05, 18.0}};
    const double attack = std::min(1.0, t / 0.004); // no click at the strike
    double sum = 0.0;
    for (const Partial &p : partials) {
        sum += p.level * std::exp(-p.decay * t) *
               std::sin(2.0 * std::numbers::pi * frequency * p.ratio * t);
    }
    return attack * sum;
}

std::vector<std::int16_t> render(const Chime &chime)
{
    const auto count = static_cast<std::size_t>(chime.length * SampleRate);
    std::vector<double> mix(count, 0.0);
    for (const Note &note : chime.notes) {
        for (std::size_t i = static_cast<std::size_t>(note.start * SampleRate); i < count; ++i) {
            mix[i] += note.level * bell(note.frequency, double(i) / SampleRate - note.start);
        }
    }
    // The last 30 ms fade to silence, so the sound ends without a click.
    const double fade = 0.030 * SampleRate;
    for (std::size_t i = 0; i < count; ++i) {
        mix[i] *= std::min(1.0, double(count - i) / fade);
    }
    double peak = 1e-9;
    for (double v : mix) {
        peak = std::max(peak, std::abs(v));
    }
    const double gain = 0.6 * 32767.0 / peak;
    std::vector<std::int16_t> samples(count);
    std::transform(mix.begin(), mix.end(), samples.begin(),
                   [gain](double v) { return static_cast<std::int16_t>(std::lround(v * gain)); });
    return samples;
}

void putLittleEndian(std::string &out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

std::string waveFile(const std::vector<std::int16_t> &samples)
{
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out;
    out += "RIFF";
    putLittleEndian(out, 36 + dataBytes, 4);
    out += "WAVE";
    out += "fmt ";
    putLittleEndian(out, 16, 4);             // size of the format chunk
    putLittleEndian(out, 1, 2);              // PCM
    putLittleEndian(out, 1, 2);              // mono
    putLittleEndian(out, SampleRate, 4);     // samples per second
    putLittleEndian(out, SampleRate * 2, 4); // bytes per second
    putLittleEndian(out, 2, 2);              // bytes per sample frame
    putLittleEndian(out, 16, 2);             // bits per sample
    out += "data";
    putLittleEndian(out, dataBytes, 4);
    for (std::int16_t sample : samples) {
        putLittleEndian(out, static_cast<std::uint16_t>(sample), 2);
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    // G5, C6, E6, A6 and C5 (Hz).
    constexpr double G5 = 783.99, C6 = 1046.50, E6 = 1318.51, A6 = 1760.00, C5 = 523.25;
    const std::vector<Chime> chimes = {
        {"htmls.wav", 0.55, {{G5, 0.0, 1.0}, {C6, 0.12, 0.9}}},
        {"htmlf.wav", 0.55, {{C6, 0.0, 0.9}, {G5, 0.12, 1.0}}},
        {"links.wav", 0.45, {{E6, 0.0, 0.8}, {A6, 0.10, 0.7}}},
        {"linkf.wav", 0.75, {{C6, 0.0, 0.8}, {G5, 0.12, 0.9}, {C5, 0.24, 1.0}}},
    };
    const std::string folder = argv[1];
    for (const Chime &chime : chimes) {
        const std::string path = folder + "/" + chime.fileName;
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << waveFile(render(chime));
        file.close();
        if (!file) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
