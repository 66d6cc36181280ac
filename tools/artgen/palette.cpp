// A picture in 256 colours: a palette chosen for the picture by median cut, and error diffusion
// (Floyd and Steinberg) so that smooth gradients show no bands. Colours are compared as they are
// drawn over a background, premultiplied by their opacity, so that a faint pixel of a logo's
// edge counts for as little as it shows.
#include "pictures.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace artgen {

namespace {

constexpr int kChannels = 4; // alpha, then red, green and blue premultiplied by it
using Pixel = std::array<float, kChannels>;

int channel(QRgb premultiplied, int c) {
    switch (c) {
    case 0:
        return qAlpha(premultiplied);
    case 1:
        return qRed(premultiplied);
    case 2:
        return qGreen(premultiplied);
    default:
        return qBlue(premultiplied);
    }
}

struct Colour {
    QRgb premultiplied;
    int count;
};

// A box of colours [begin, end) of one list; its widest channel and how far it spreads.
struct Box {
    std::size_t begin, end;
    int widest = 0;
    int spread = 0;
    long long pixels = 0;
};

Box measure(const std::vector<Colour>& colours, std::size_t begin, std::size_t end) {
    Box box{begin, end};
    for (int c = 0; c < kChannels; ++c) {
        int low = 255, high = 0;
        for (std::size_t i = begin; i < end; ++i) {
            low = std::min(low, channel(colours[i].premultiplied, c));
            high = std::max(high, channel(colours[i].premultiplied, c));
        }
        if (high - low > box.spread) {
            box.spread = high - low;
            box.widest = c;
        }
    }
    for (std::size_t i = begin; i < end; ++i)
        box.pixels += colours[i].count;
    return box;
}

// At most `size` premultiplied colours for the picture's pixels other than the fully
// transparent ones.
std::vector<QRgb> medianCut(const QImage& image, int size) {
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 0)
                ++counts[line[x]];
    }
    std::vector<Colour> colours;
    colours.reserve(std::size_t(counts.size()));
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        colours.push_back({it.key(), it.value()});
    if (colours.empty())
        return {};
    // In a fixed order, whatever the hash's: the same drawing gives the same palette.
    std::sort(colours.begin(), colours.end(),
              [](const Colour& a, const Colour& b) { return a.premultiplied < b.premultiplied; });

    std::vector<Box> boxes{measure(colours, 0, colours.size())};
    while (int(boxes.size()) < size) {
        // The box whose colours lie farthest apart is split at its median pixel; weighing a box
        // by the root of its pixels leaves colours to the small details (a button's lettering).
        auto worst = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
            return std::sqrt(double(a.pixels)) * a.spread < std::sqrt(double(b.pixels)) * b.spread;
        });
        if (worst->spread == 0)
            break;
        const Box box = *worst;
        std::sort(colours.begin() + std::ptrdiff_t(box.begin),
                  colours.begin() + std::ptrdiff_t(box.end), [&](const Colour& a, const Colour& b) {
                      return channel(a.premultiplied, box.widest) <
                             channel(b.premultiplied, box.widest);
                  });
        std::size_t middle = box.begin;
        for (long long seen = 0; middle + 1 < box.end && seen * 2 < box.pixels; ++middle)
            seen += colours[middle].count;
        middle = std::clamp(middle, box.begin + 1, box.end - 1);
        *worst = measure(colours, box.begin, middle);
        boxes.push_back(measure(colours, middle, box.end));
    }
    std::vector<QRgb> palette;
    for (const Box& box : boxes) {
        Pixel sum{};
        for (std::size_t i = box.begin; i < box.end; ++i)
            for (int c = 0; c < kChannels; ++c)
                sum[std::size_t(c)] +=
                    float(channel(colours[i].premultiplied, c)) * float(colours[i].count);
        std::array<int, kChannels> mean{};
        for (int c = 0; c < kChannels; ++c)
            mean[std::size_t(c)] = int(std::lround(sum[std::size_t(c)] / float(box.pixels)));
        const int alpha = std::max(mean[0], 1);
        palette.push_back(qRgba(std::min(mean[1], alpha), std::min(mean[2], alpha),
                                std::min(mean[3], alpha), alpha));
    }
    return palette;
}

int nearest(const std::vector<QRgb>& palette, const Pixel& wanted) {
    int best = 0;
    float bestDistance = 1e30F;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        float distance = 0;
        for (int c = 0; c < kChannels; ++c) {
            const float d = wanted[std::size_t(c)] - float(channel(palette[i], c));
            distance += d * d;
        }
        if (distance < bestDistance) {
            bestDistance = distance;
            best = int(i);
        }
    }
    return best;
}

} // namespace

QImage toPalette(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    bool transparent = false;
    for (int y = 0; y < image.height() && !transparent; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        transparent =
            std::any_of(line, line + image.width(), [](QRgb p) { return qAlpha(p) == 0; });
    }
    // Fully transparent pixels keep an entry of their own, exact.
    std::vector<QRgb> palette = medianCut(image, transparent ? 255 : 256);
    const int clear = int(palette.size());
    if (transparent)
        palette.push_back(0);

    QImage out(image.size(), QImage::Format_Indexed8);
    QList<QRgb> table;
    for (const QRgb premultiplied : palette)
        table.append(qUnpremultiply(premultiplied));
    out.setColorTable(table);

    // The error left by each pixel's nearest colour is carried to the pixels not yet chosen; a
    // fully transparent pixel stays so, and takes and gives no error.
    const int width = image.width();
    std::vector<Pixel> current(std::size_t(width) + 2), next(current.size());
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* indices = out.scanLine(y);
        std::fill(next.begin(), next.end(), Pixel{});
        for (int x = 0; x < width; ++x) {
            if (qAlpha(line[x]) == 0) {
                indices[x] = uchar(clear);
                continue;
            }
            Pixel wanted{};
            for (int c = 0; c < kChannels; ++c)
                wanted[std::size_t(c)] = std::clamp(float(channel(line[x], c)) +
                                                        current[std::size_t(x) + 1][std::size_t(c)],
                                                    0.0F, 255.0F);
            const int best = nearest(palette, wanted);
            indices[x] = uchar(best);
            for (int c = 0; c < kChannels; ++c) {
                const float error =
                    wanted[std::size_t(c)] - float(channel(palette[std::size_t(best)], c));
                current[std::size_t(x) + 2][std::size_t(c)] += error * 7 / 16;
                next[std::size_t(x)][std::size_t(c)] += error * 3 / 16;
                next[std::size_t(x) + 1][std::size_t(c)] += error * 5 / 16;
                next[std::size_t(x) + 2][std::size_t(c)] += error * 1 / 16;
            }
        }
        std::swap(current, next);
    }
    return out;
}

} // namespace artgen
