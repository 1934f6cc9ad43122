// The colour rules, in the order they are tried:
// 1. Pixels of alpha 0 are transparent and become colour K: 0, or the one chosen. Partly
//    transparent pixels are refused, since the screen has no alpha to blend with.
// 2. More than 16 opaque colours are refused, with the most frequent: which of them to merge
//    is the artist's choice. Standard EGA art is the exception: several spellings of one
//    standard colour (A8A8A8 and AAAAAA) are one colour on the screen.
// 3. Standard EGA art: when each component of every colour is within kStandardSlack of 00,
//    55, AA or FF and the colour is one of the 16 standard ones, each takes its index in the
//    default palette, which the PCX holds. Two spellings of one standard colour (A8A8A8 and
//    AAAAAA) share its index: no palette could show them apart, and a warning says so.
// 4. Otherwise a file's own index order, where every index of an opaque pixel is below 16
//    (transparent pixels take colour K and look like whatever colour K is); or else indices in
//    order of first appearance, with colour K kept for the transparent pixels while one of the
//    16 is free (else they share it). Each colour becomes the nearest of the EGA's 64, written
//    exactly into the palette; one farther than kMostDistance is refused unless `nearest`.
// Palette entries that no colour uses hold the standard colours: the selection box, drawn by
// XOR, shows such entries, as it does on any picture made for the default palette.
#include "convert/to_pcx.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "convert/colour_table.h"
#include "convert/planar_pcx.h"

namespace convert {
namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 350;
constexpr int kColours = 16;

// The levels 00, 55, AA and FF are 85 apart, so a slack of 12 never makes a component near two
// of them; it takes 00/54/A8/FC and the A2 grey of some editors (8 from AA).
constexpr int kStandardSlack = 12;
// In RGB: A2A2A2 is 13.9 from AAAAAA, A0A0A0 17.3; a colour can be up to 73.6 from every EGA
// colour, and halfway (42.5 in one component) is a guess, not a spelling.
constexpr double kMostDistance = 24.0;
// The refusal of too many colours names this many of the most frequent.
constexpr std::size_t kNamedColours = 8;

// The 6-bit colour that each index shows with the default palette.
constexpr std::array<std::uint8_t, kColours> kDefaultEga = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

using Key = std::uint32_t;  // 0xRRGGBB

Key key_of(const std::uint8_t* rgba) {
  return static_cast<Key>(rgba[0]) << 16 | static_cast<Key>(rgba[1]) << 8 | rgba[2];
}

int component(Key key, int c) { return static_cast<int>((key >> (16 - 8 * c)) & 0xFF); }

// The nearest of 00, 55, AA, FF: 0 to 3.
int level_of(int value) { return (value + 42) / 85; }

// A component's level in the register: the primary bit is worth 2, the secondary 1.
std::uint8_t ega_of_levels(const std::array<int, 3>& levels) {
  static constexpr std::uint8_t kPrimary[3] = {0x04, 0x02, 0x01};
  static constexpr std::uint8_t kSecondary[3] = {0x20, 0x10, 0x08};
  std::uint8_t ega = 0;
  for (std::size_t c = 0; c < 3; ++c) {
    if (levels[c] & 2) ega = static_cast<std::uint8_t>(ega | kPrimary[c]);
    if (levels[c] & 1) ega = static_cast<std::uint8_t>(ega | kSecondary[c]);
  }
  return ega;
}

Rgb rgb_of_ega(std::uint8_t ega) {
  const auto value = [ega](int primary, int secondary) {
    return static_cast<std::uint8_t>(0x55 * ((ega & primary ? 2 : 0) + (ega & secondary ? 1 : 0)));
  };
  return {value(0x04, 0x20), value(0x02, 0x10), value(0x01, 0x08)};
}

double distance(Key key, std::uint8_t ega) {
  const Rgb rgb = rgb_of_ega(ega);
  double sum = 0;
  for (int c = 0; c < 3; ++c) {
    const double d = component(key, c) - rgb[static_cast<std::size_t>(c)];
    sum += d * d;
  }
  return std::sqrt(sum);
}

std::uint8_t nearest_ega(Key key) {
  return ega_of_levels(
      {level_of(component(key, 0)), level_of(component(key, 1)), level_of(component(key, 2))});
}

// The default palette's index of a colour near a standard one, or -1.
int standard_index(Key key) {
  for (int c = 0; c < 3; ++c) {
    const int value = component(key, c);
    if (std::abs(value - 0x55 * level_of(value)) > kStandardSlack) return -1;
  }
  const auto* found = std::find(kDefaultEga.begin(), kDefaultEga.end(), nearest_ega(key));
  return found == kDefaultEga.end() ? -1 : static_cast<int>(found - kDefaultEga.begin());
}

std::string hex_rgb(Key key) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(key));
  return text;
}

std::string hex_ega(std::uint8_t ega) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", static_cast<unsigned>(ega));
  return text;
}

// "#AAAAAA (EGA 07h, light grey)"
std::string ega_text(std::uint8_t ega) {
  const Rgb rgb = rgb_of_ega(ega);
  const std::string name = ega_name(ega);
  return hex_rgb(key_of(rgb.data())) + " (EGA " + hex_ega(ega) + (name.empty() ? "" : ", " + name) +
         ")";
}

std::string position(std::size_t pixel, std::size_t width) {
  return std::to_string(pixel % width) + "," + std::to_string(pixel / width);
}

std::string pixels_text(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " pixel" : " pixels");
}

// Pixels of one colour: where it first appears and how many there are.
struct Tally {
  Key key = 0;
  std::uint64_t pixels = 0;
  std::size_t first = 0;  // in reading order
};

// What the pixels hold: each opaque colour in order of first appearance, the transparent and
// partly transparent pixels, and for a file with a palette, each index below 16.
struct Survey {
  // More than 16 source colours are kept only while every one is a spelling of a standard
  // colour; 64 leaves room for four spellings of each.
  static constexpr std::size_t kMostTallies = 64;
  static constexpr std::uint8_t kTransparent = 0xFF;
  std::vector<Tally> colours;
  // Each pixel's place in `colours`, or kTransparent; for a picture with a palette, each entry's
  // instead, which its pixels share.
  std::vector<std::uint8_t> slots;
  std::array<std::uint8_t, 256> slot_of_entry{};
  Tally transparent;
  Tally partial;  // `key` holds the first one's alpha
  bool too_many = false;
  bool all_standard = true;  // every colour so far is near a standard one
  // Whether the file's own indices can be kept: all opaque pixels' indices are below 16, and
  // each stands for one colour.
  bool own_order = false;
  std::array<Tally, kColours> by_index{};
};

// The survey of a picture with a palette, from a tally of each entry and then the entries in
// order of first appearance: the same as one colour at a time, without a look-up per pixel.
// None where a pixel's index lies beyond the palette.
std::optional<Survey> survey_by_entry(const Picture& picture) {
  Survey s;
  s.own_order = true;
  s.slot_of_entry.fill(Survey::kTransparent);
  const std::uint8_t* indices = picture.indices.data();
  const std::size_t count = picture.indices.size();
  // Four tallies, so that neighbours of one colour do not wait on each other's count.
  std::array<std::array<std::uint64_t, 256>, 4> tallies{};
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    for (std::size_t k = 0; k < 4; ++k) ++tallies[k][indices[i + k]];
  }
  for (; i < count; ++i) ++tallies[0][indices[i]];
  std::array<std::uint64_t, 256> pixels{};
  std::vector<std::size_t> used;
  for (std::size_t entry = 0; entry < pixels.size(); ++entry) {
    pixels[entry] = tallies[0][entry] + tallies[1][entry] + tallies[2][entry] + tallies[3][entry];
    if (pixels[entry] == 0) continue;
    if (entry >= picture.palette.size()) return std::nullopt;
    used.push_back(entry);
  }
  // Where each entry first appears: a walk that stops once the last of them is met.
  constexpr std::size_t kUnseen = ~std::size_t{0};
  std::array<std::size_t, 256> first;
  first.fill(kUnseen);
  for (std::size_t at = 0, unseen = used.size(); unseen > 0; ++at) {
    std::size_t& place = first[indices[at]];
    if (place == kUnseen) {
      place = at;
      --unseen;
    }
  }
  std::sort(used.begin(), used.end(),
            [&](std::size_t a, std::size_t b) { return first[a] < first[b]; });
  detail::ColourTable slot_of;
  for (const std::size_t entry : used) {
    const Rgba& colour = picture.palette[entry];
    if (colour[3] == 0) {
      if (s.transparent.pixels == 0) s.transparent.first = first[entry];
      s.transparent.pixels += pixels[entry];
      continue;
    }
    if (colour[3] != 0xFF) {
      if (s.partial.pixels == 0) {
        s.partial.key = colour[3];
        s.partial.first = first[entry];
      }
      s.partial.pixels += pixels[entry];
      continue;
    }
    if (s.too_many) continue;
    const Key key = key_of(colour.data());
    std::uint8_t slot = 0;
    if (const std::optional<std::uint8_t> found = slot_of.find(key)) {
      slot = *found;
      s.colours[slot].pixels += pixels[entry];
    } else if (const bool standard = standard_index(key) >= 0;
               s.colours.size() < kColours ||
               (s.all_standard && standard && s.colours.size() < Survey::kMostTallies)) {
      slot = static_cast<std::uint8_t>(s.colours.size());
      s.colours.push_back({key, pixels[entry], first[entry]});
      slot_of.insert(key, slot);
      s.all_standard = s.all_standard && standard;
    } else {
      s.too_many = true;
      continue;
    }
    s.slot_of_entry[entry] = slot;
    if (entry >= kColours) {
      s.own_order = false;
    } else {
      s.by_index[entry] = {key, pixels[entry], first[entry]};
    }
  }
  return s;
}

// The survey of a picture without a palette. Each pixel is looked up in a small cache of the
// pixels met so far, keyed by all four bytes; only a miss (a colour's first pixel, or one
// that another pushed out) takes the colour rules' path.
Survey survey_by_colour(const Picture& picture) {
  Survey s;
  constexpr std::uint8_t kPartial = 0xFE;
  constexpr std::uint64_t kCached = std::uint64_t{1} << 32;
  const std::size_t count = picture.rgba.size() / 4;
  const std::uint8_t* rgba = picture.rgba.data();
  s.slots.resize(count);
  std::array<std::uint64_t, 256> cached{};  // a pixel's four bytes, tagged with kCached
  std::array<std::uint8_t, 256> cached_slot{};
  std::array<std::uint64_t, 256> tally{};  // by slot
  detail::ColourTable slot_of;
  const auto first_partial = [&s](std::size_t at, std::uint8_t alpha) {
    if (s.partial.pixels++ == 0) {
      s.partial.key = alpha;
      s.partial.first = at;
    }
  };
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t bytes = 0;
    std::memcpy(&bytes, rgba + 4 * i, 4);
    const auto line = static_cast<std::size_t>((bytes * 0x9E3779B1u) >> 24);
    std::uint8_t slot = 0;
    if (cached[line] == (bytes | kCached)) {
      slot = cached_slot[line];
    } else {
      const std::uint8_t* pixel = rgba + 4 * i;
      const std::uint8_t alpha = pixel[3];
      const Key key = key_of(pixel);
      if (alpha == 0) {
        slot = Survey::kTransparent;
        if (tally[slot] == 0) s.transparent.first = i;
      } else if (alpha != 0xFF) {
        slot = kPartial;
        if (tally[slot] == 0) {
          s.partial.key = alpha;
          s.partial.first = i;
        }
      } else if (const std::optional<std::uint8_t> found = slot_of.find(key)) {
        slot = *found;
      } else if (const bool standard = standard_index(key) >= 0;
                 s.colours.size() < kColours ||
                 (s.all_standard && standard && s.colours.size() < Survey::kMostTallies)) {
        slot = static_cast<std::uint8_t>(s.colours.size());
        s.colours.push_back({key, 0, i});
        slot_of.insert(key, slot);
        s.all_standard = s.all_standard && standard;
      } else {
        // Past a 17th colour only the partly transparent pixels are still counted: they are
        // refused first.
        s.too_many = true;
        s.partial.pixels = tally[kPartial];
        for (std::size_t rest = i; rest < count; ++rest) {
          const std::uint8_t a = rgba[4 * rest + 3];
          if (a != 0 && a != 0xFF) first_partial(rest, a);
        }
        return s;
      }
      cached[line] = bytes | kCached;
      cached_slot[line] = slot;
    }
    s.slots[i] = slot;
    ++tally[slot];
  }
  for (std::size_t slot = 0; slot < s.colours.size(); ++slot) s.colours[slot].pixels = tally[slot];
  s.transparent.pixels = tally[Survey::kTransparent];
  s.partial.pixels = tally[kPartial];
  return s;
}

// None where a picture without its RGBA has an index beyond its palette.
std::optional<Survey> survey(const Picture& picture) {
  if (picture.indexed()) return survey_by_entry(picture);
  return survey_by_colour(picture);
}

std::string too_many_colours(const Picture& picture) {
  std::unordered_map<Key, Tally> tallies;
  const bool by_entry = picture.rgba.empty();
  const std::size_t count = by_entry ? picture.indices.size() : picture.rgba.size() / 4;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* colour =
        by_entry ? picture.palette[picture.indices[i]].data() : &picture.rgba[4 * i];
    if (colour[3] != 0xFF) continue;
    const Key key = key_of(colour);
    Tally& t = tallies[key];
    if (t.pixels++ == 0) {
      t.key = key;
      t.first = i;
    }
  }
  std::vector<Tally> sorted;
  sorted.reserve(tallies.size());
  for (const auto& [key, tally] : tallies) sorted.push_back(tally);
  std::sort(sorted.begin(), sorted.end(), [](const Tally& a, const Tally& b) {
    return a.pixels != b.pixels ? a.pixels > b.pixels : a.first < b.first;
  });
  std::string message = "the picture has " + std::to_string(sorted.size()) +
                        " colours and the screen shows at most 16 (GLYPHCUT does not merge "
                        "colours on a guess); the most frequent:";
  for (std::size_t i = 0; i < std::min(kNamedColours, sorted.size()); ++i) {
    message += "\n  " + hex_rgb(sorted[i].key) + ": " + pixels_text(sorted[i].pixels);
  }
  return message;
}

// Fates of the opaque colours from the tallies, with each one's nearest EGA colour.
ColourFate fate_of(const Tally& t, int index, std::size_t width) {
  ColourFate f;
  f.source = {static_cast<std::uint8_t>(t.key >> 16), static_cast<std::uint8_t>(t.key >> 8),
              static_cast<std::uint8_t>(t.key), 0xFF};
  f.index = index;
  f.ega = nearest_ega(t.key);
  f.distance = distance(t.key, f.ega);
  f.pixels = t.pixels;
  f.first_x = static_cast<int>(t.first % width);
  f.first_y = static_cast<int>(t.first / width);
  return f;
}

Key key_of(const ColourFate& f) { return key_of(f.source.data()); }

// Colours farther than kMostDistance from their EGA colour: refused, or with `nearest`, named.
std::string far_colours(const std::vector<ColourFate>& fates, bool nearest,
                        std::vector<std::string>& warnings) {
  std::vector<const ColourFate*> far;
  for (const ColourFate& f : fates) {
    if (f.distance > kMostDistance) far.push_back(&f);
  }
  if (far.empty()) return "";
  char limit[16];
  std::snprintf(limit, sizeof limit, "%.0f", kMostDistance);
  if (nearest) {
    for (const ColourFate* f : far) {
      char away[16];
      std::snprintf(away, sizeof away, "%.1f", f->distance);
      warnings.push_back(hex_rgb(key_of(*f)) + " is drawn as the nearest EGA colour, " +
                         ega_text(f->ega) + ", " + away + " away");
    }
    return "";
  }
  std::string message = std::to_string(far.size()) +
                        (far.size() == 1 ? " colour is" : " colours are") + " farther than " +
                        limit +
                        " from every EGA colour (--nearest takes the nearest EGA colour "
                        "instead):";
  for (const ColourFate* f : far) {
    char away[16];
    std::snprintf(away, sizeof away, "%.1f", f->distance);
    message += "\n  " + hex_rgb(key_of(*f)) + ": " + pixels_text(f->pixels) + ", the first at " +
               std::to_string(f->first_x) + "," + std::to_string(f->first_y) + "; the nearest is " +
               ega_text(f->ega) + ", " + away + " away";
  }
  return message;
}

// Different source colours that the screen shows as one.
void name_lookalikes(const std::vector<ColourFate>& fates, std::vector<std::string>& warnings) {
  std::vector<std::uint8_t> done;
  for (const ColourFate& f : fates) {
    if (f.source[3] == 0 || std::find(done.begin(), done.end(), f.ega) != done.end()) continue;
    done.push_back(f.ega);
    std::vector<Key> keys;
    for (const ColourFate& g : fates) {
      if (g.source[3] != 0 && g.ega == f.ega &&
          std::find(keys.begin(), keys.end(), key_of(g)) == keys.end()) {
        keys.push_back(key_of(g));
      }
    }
    if (keys.size() < 2) continue;
    std::string list;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (i > 0) list += i + 1 == keys.size() ? " and " : ", ";
      list += hex_rgb(keys[i]);
    }
    const std::string name = ega_name(f.ega);
    warnings.push_back(list + " look the same on the screen (EGA " + hex_ega(f.ega) +
                       (name.empty() ? "" : ", " + name) + ")");
  }
}

}  // namespace

std::variant<Conversion, std::string> to_pcx(const Picture& picture, const Choices& choices) {
  const int width = picture.width;
  const int height = picture.height;
  if (width <= 0 || height <= 0) return std::string("the picture has no pixels");
  if (width > kMostPcxSide || height > kMostPcxSide) {
    return std::to_string(width) + " x " + std::to_string(height) +
           " pixels do not fit in a PCX, which holds at most " + std::to_string(kMostPcxSide) +
           " on a side";
  }
  const auto w = static_cast<std::size_t>(width);
  const std::size_t count = w * static_cast<std::size_t>(height);
  // A picture with a palette may come without its RGBA.
  const bool rgba_whole =
      picture.rgba.size() == 4 * count || (picture.indexed() && picture.rgba.empty());
  if (!rgba_whole || (picture.indexed() && picture.indices.size() != count)) {
    return std::string("the picture's pixels do not match its size");
  }
  const int keep = choices.transparent.value_or(0);
  if (keep < 0 || keep >= kColours) {
    return "the transparent colour is an index from 0 to 15, not " + std::to_string(keep);
  }

  std::optional<Survey> surveyed = survey(picture);
  if (!surveyed) return std::string("a pixel's index lies beyond the picture's palette");
  Survey& s = *surveyed;
  if (s.partial.pixels > 0) {
    return "partly transparent pixels are not drawn: the first is at " +
           position(s.partial.first, w) + " (alpha " + std::to_string(s.partial.key) + "); " +
           std::to_string(s.partial.pixels) + " in all";
  }
  if (s.too_many) return too_many_colours(picture);

  Conversion out;
  std::array<Rgb, kColours> palette;
  for (std::size_t i = 0; i < kColours; ++i) palette[i] = rgb_of_ega(kDefaultEga[i]);
  std::array<std::uint8_t, 256> index_of_slot{};  // by slot, and for the transparent slot
  index_of_slot[Survey::kTransparent] = static_cast<std::uint8_t>(keep);

  const bool standard = s.all_standard;
  if (standard) {
    out.rule = "standard EGA art: each colour keeps its standard index and the default palette";
    for (std::size_t slot = 0; slot < s.colours.size(); ++slot) {
      const int index = standard_index(s.colours[slot].key);
      index_of_slot[slot] = static_cast<std::uint8_t>(index);
      out.colours.push_back(fate_of(s.colours[slot], index, w));
    }
  } else {
    if (s.own_order) {
      out.rule = "the file's own index order, each colour as the nearest of the EGA's 64";
      for (std::size_t index = 0; index < kColours; ++index) {
        if (s.by_index[index].pixels > 0) {
          out.colours.push_back(fate_of(s.by_index[index], static_cast<int>(index), w));
        }
      }
    } else {
      out.rule =
          "indices by first appearance (top row first), each colour as the nearest of the EGA's "
          "64";
      // Colour K stays for the transparent pixels while there is room for it.
      const bool skip = s.transparent.pixels > 0 && s.colours.size() < kColours;
      int next = 0;
      for (std::size_t slot = 0; slot < s.colours.size(); ++slot, ++next) {
        if (skip && next == keep) ++next;
        index_of_slot[slot] = static_cast<std::uint8_t>(next);
        out.colours.push_back(fate_of(s.colours[slot], next, w));
      }
    }
    if (std::string refusal = far_colours(out.colours, choices.nearest, out.warnings);
        !refusal.empty()) {
      return refusal;
    }
    for (const ColourFate& f : out.colours) {
      palette[static_cast<std::size_t>(f.index)] = rgb_of_ega(f.ega);
    }
  }
  if (s.transparent.pixels > 0) {
    ColourFate f;
    f.index = keep;
    const Rgb& shown = palette[static_cast<std::size_t>(keep)];
    f.ega = ega_of_levels({level_of(shown[0]), level_of(shown[1]), level_of(shown[2])});
    f.pixels = s.transparent.pixels;
    f.first_x = static_cast<int>(s.transparent.first % w);
    f.first_y = static_cast<int>(s.transparent.first / w);
    out.colours.push_back(f);
  }
  // By index; on one index the transparent pixels first, then by first appearance.
  std::stable_sort(out.colours.begin(), out.colours.end(),
                   [](const ColourFate& a, const ColourFate& b) {
                     if (a.index != b.index) return a.index < b.index;
                     if ((a.source[3] == 0) != (b.source[3] == 0)) return a.source[3] == 0;
                     return std::pair(a.first_y, a.first_x) < std::pair(b.first_y, b.first_x);
                   });
  name_lookalikes(out.colours, out.warnings);

  // Each pixel's index: from its entry in the file's palette, or from its slot.
  IndexOf index_of{};
  std::span<const std::uint8_t> pixels = s.slots;
  if (picture.indexed()) {
    pixels = picture.indices;
    for (std::size_t entry = 0; entry < index_of.size(); ++entry) {
      const std::uint8_t slot = s.slot_of_entry[entry];
      index_of[entry] = slot == Survey::kTransparent ? static_cast<std::uint8_t>(keep)
                        : !standard && s.own_order   ? static_cast<std::uint8_t>(entry)
                                                     : index_of_slot[slot];
    }
  } else {
    index_of = index_of_slot;
  }
  if (width > kScreenWidth || height > kScreenHeight) {
    out.warnings.push_back("the picture is " + std::to_string(width) + " x " +
                           std::to_string(height) + " pixels: the screen shows its top-left " +
                           std::to_string(kScreenWidth) + " x " + std::to_string(kScreenHeight));
  }
  out.pcx = write_planar_pcx(width, height, pixels, index_of, palette);
  return out;
}

std::string report(const Conversion& conversion) {
  struct Line {
    std::string source, target, away, pixels;
  };
  std::vector<Line> lines;
  std::size_t target_width = 0;
  std::size_t pixels_width = 0;
  for (const ColourFate& f : conversion.colours) {
    Line line;
    const bool transparent = f.source[3] == 0;
    line.source = transparent ? "transparent" : hex_rgb(key_of(f.source.data()));
    const std::string name = ega_name(f.ega);
    line.target = "-> index " + std::to_string(f.index) + " (" + (name.empty() ? "" : name + ", ") +
                  "EGA " + hex_ega(f.ega) + ")";
    char away[32] = "";
    if (!transparent) std::snprintf(away, sizeof away, "distance %4.1f", f.distance);
    line.away = away;
    line.pixels = pixels_text(f.pixels);
    target_width = std::max(target_width, line.target.size());
    pixels_width = std::max(pixels_width, line.pixels.size());
    lines.push_back(std::move(line));
  }
  // Columns, so that a terminal shows a table: "distance 12.3" is 13 characters.
  constexpr std::size_t kSourceWidth = 13;
  constexpr std::size_t kAwayWidth = 13;
  std::string text = "colours: " + conversion.rule + "\n";
  for (const Line& line : lines) {
    text += "  " + line.source + std::string(kSourceWidth - line.source.size(), ' ') + line.target +
            std::string(target_width - line.target.size() + 2, ' ') + line.away +
            std::string(kAwayWidth - line.away.size() + 2, ' ') +
            std::string(pixels_width - line.pixels.size(), ' ') + line.pixels + "\n";
  }
  for (const std::string& warning : conversion.warnings) text += "warning: " + warning + "\n";
  return text;
}

}  // namespace convert
