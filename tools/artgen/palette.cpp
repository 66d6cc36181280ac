// An opaque picture in 256 colours: a palette chosen for the picture by median cut, and error
// diffusion (Floyd and Steinberg) so that smooth gradients show no bands.
#include "pictures.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace artgen {

namespace {

struct Colour {
    QRgb rgb;
    int count;
};

int channel(QRgb rgb, int c) {
    return c == 0 ? qRed(rgb) : c == 1 ? qGreen(rgb) : qBlue(rgb);
}

// A box of colours [begin, end) of one list; its widest channel and how far it spreads.
struct Box {
    std::size_t begin, end;
    int widest = 0;
    int spread = 0;
    long long pixels = 0;
};

Box measure(const std::vector<Colour>& colours, std::size_t begin, std::size_t end) {
    Box box{begin, end};
    for (int c = 0; c < 3; ++c) {
        int low = 255, high = 0;
        for (std::size_t i = begin; i < end; ++i) {
            low = std::min(low, channel(colours[i].rgb, c));
            high = std::max(high, channel(colours[i].rgb, c));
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

QList<QRgb> medianCut(const QImage& image, int size) {
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            ++counts[line[x] | 0xff000000];
    }
    std::vector<Colour> colours;
    colours.reserve(std::size_t(counts.size()));
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        colours.push_back({it.key(), it.value()});
    // In a fixed order, whatever the hash's: the same drawing gives the same palette.
    std::sort(colours.begin(), colours.end(),
              [](const Colour& a, const Colour& b) { return a.rgb < b.rgb; });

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
                      return channel(a.rgb, box.widest) < channel(b.rgb, box.widest);
                  });
        std::size_t middle = box.begin;
        for (long long seen = 0; middle + 1 < box.end && seen * 2 < box.pixels; ++middle)
            seen += colours[middle].count;
        middle = std::clamp(middle, box.begin + 1, box.end - 1);
        *worst = measure(colours, box.begin, middle);
        boxes.push_back(measure(colours, middle, box.end));
    }
    QList<QRgb> palette;
    for (const Box& box : boxes) {
        std::array<double, 3> sum{};
        for (std::size_t i = box.begin; i < box.end; ++i)
            for (int c = 0; c < 3; ++c)
                sum[std::size_t(c)] += double(channel(colours[i].rgb, c)) * colours[i].count;
        palette.append(qRgb(int(std::lround(sum[0] / double(box.pixels))),
                            int(std::lround(sum[1] / double(box.pixels))),
                            int(std::lround(sum[2] / double(box.pixels)))));
    }
    return palette;
}

} // namespace

QImage toPalette(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QList<QRgb> palette = medianCut(image, 256);
    QImage out(image.size(), QImage::Format_Indexed8);
    out.setColorTable(palette);

    // The error left by each pixel's nearest colour is carried to the pixels not yet chosen.
    const int width = image.width();
    std::vector<std::array<float, 3>> current(std::size_t(width) + 2), next(current.size());
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* indices = out.scanLine(y);
        std::fill(next.begin(), next.end(), std::array<float, 3>{});
        for (int x = 0; x < width; ++x) {
            std::array<float, 3> wanted{};
            for (int c = 0; c < 3; ++c)
                wanted[std::size_t(c)] = std::clamp(float(channel(line[x], c)) +
                                                        current[std::size_t(x) + 1][std::size_t(c)],
                                                    0.0F, 255.0F);
            int best = 0;
            float bestDistance = 1e30F;
            for (int i = 0; i < palette.size(); ++i) {
                float distance = 0;
                for (int c = 0; c < 3; ++c) {
                    const float d = wanted[std::size_t(c)] - float(channel(palette[i], c));
                    distance += d * d;
                }
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = i;
                }
            }
            indices[x] = uchar(best);
            for (int c = 0; c < 3; ++c) {
                const float error = wanted[std::size_t(c)] - float(channel(palette[best], c));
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
