/*
 * Checks how a command line becomes an Options value or a refusal in words. Tests of accepted
 * lines go through parsed(), which unwraps the Options and then compares fields; the table of bad
 * lines goes through refused(), which unwraps the reason and is searched for a phrase. Both call
 * parse_options directly, so no picture or icon named here has to exist. Optional fields are
 * checked unset as well as set, because 0 is a valid value for several of them.
 */
#include "host/options.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// On a refusal the reason is recorded first, because std::get then throws std::bad_variant_access
// and ends the test. Without that record the failure would show only the exception and not why the
// line was refused.
Options parsed(const std::vector<std::string>& args) {
  auto result = parse_options(args);
  if (const auto* why = std::get_if<std::string>(&result)) ADD_FAILURE() << *why;
  return std::get<Options>(result);
}

// An accepted line yields "(accepted)", which contains none of the phrases in the table below. A
// case that wrongly passes the parser therefore fails its search, and the failure prints this
// word.
std::string refused(const std::vector<std::string>& args) {
  auto result = parse_options(args);
  if (std::holds_alternative<Options>(result)) return "(accepted)";
  return std::get<std::string>(result);
}

// The first word that is not an option is NAME, and parsing stops there for a cut. The --window
// after ROSE stays an ordinary argument, so front_end keeps the headless choice made before it.
TEST(Options, EverythingFromNameOnBelongsToTheProgram) {
  const Options o = parsed({"--headless", "--select", "1,2,3,4", "ROSE", "--window", "x"});
  EXPECT_EQ(o.front_end, FrontEndChoice::headless);
  EXPECT_EQ(o.select, (std::array<int, 4>{1, 2, 3, 4}));
  EXPECT_EQ(o.program_args, (std::vector<std::string>{"ROSE", "--window", "x"}));

  // A bare -- ends the options and is itself dropped, which lets a NAME begin with dashes. A
  // single - counts as a word and not as an option, and an empty command line is accepted with no
  // arguments.
  EXPECT_EQ(parsed({"--", "--odd-name"}).program_args, (std::vector<std::string>{"--odd-name"}));
  EXPECT_TRUE(parsed({}).program_args.empty());
  EXPECT_EQ(parsed({"-"}).program_args, (std::vector<std::string>{"-"}));
}

// One line mixes both spellings, so a value taken from the wrong place would shift every option
// after it. --no-aspect takes no value and turns keep_aspect off.
TEST(Options, ValuesComeAsTheNextArgumentOrAfterAnEqualsSign) {
  const Options o = parsed(
      {"--console=cp437", "--screenshot", "s.png", "--scale=3", "--no-aspect", "--events=e"});
  EXPECT_EQ(o.console, pc::HostEncoding::cp437);
  EXPECT_EQ(o.screenshot, "s.png");
  EXPECT_EQ(o.scale, 3);
  EXPECT_FALSE(o.keep_aspect);
  EXPECT_EQ(o.events_file, "e");
  // The corners 639 and 349 are the largest accepted; 640 and 350 are in the table of refusals.
  EXPECT_EQ(parsed({"--select=0,0,639,349"}).select, (std::array<int, 4>{0, 0, 639, 349}));
}

// The command takes exactly the two words after it, and options may still follow them, unlike
// after the NAME of a cut.
TEST(Options, ToPcxTakesAPictureAnOutputAndTheColourChoices) {
  const Options o = parsed({"--to-pcx", "art.png", "ART.PCX", "--nearest", "--transparent=9"});
  EXPECT_EQ(o.command, Command::to_pcx);
  EXPECT_EQ(o.to_pcx, (std::array<std::string, 2>{"art.png", "ART.PCX"}));
  EXPECT_TRUE(o.nearest);
  EXPECT_EQ(o.transparent, 9);
  const Options plain = parsed({"--to-pcx", "art.gif", "OUT.PCX"});
  EXPECT_FALSE(plain.nearest);
  // Colour 0 can be asked for as transparent, so "no choice" has to be an empty optional and not a
  // zero.
  EXPECT_EQ(plain.transparent, std::nullopt);
}

// --over changes what --mask means: here its value is a file name and lands in mask_file, while
// for a cut, a sheet or --to-source it is a colour index in mask_colour.
TEST(Options, OverTakesAPictureAPlaceAModeAndAMask) {
  const Options o = parsed({"--view", "A.ICN", "--over", "ROSE", "--at=-3,349", "--put", "xor",
                            "--mask", "A.MSK", "--scale", "2"});
  EXPECT_EQ(o.command, Command::view);
  EXPECT_EQ(o.over, "ROSE");
  // The place may be negative, so the icon can start left of or above the picture. After an equals
  // sign or as the next argument, a leading minus is read as part of the value and not as an
  // option.
  EXPECT_EQ(o.at, (std::array<int, 2>{-3, 349}));
  EXPECT_EQ(o.put, 1);
  EXPECT_EQ(o.mask_file, "A.MSK");
  // Each word maps to a fixed number, from copy as 0 to not as 4. The words are matched in lower
  // case only; XOR is refused below.
  const struct {
    const char* word;
    int mode;
  } modes[] = {{"copy", 0}, {"xor", 1}, {"or", 2}, {"and", 3}, {"not", 4}};
  for (const auto& m : modes) {
    const Options p = parsed(
        {"--to-png", "A.ICN", "a.png", "--over", "B", "--at", "-32768,32767", "--put", m.word});
    EXPECT_EQ(p.command, Command::to_png);
    EXPECT_EQ(p.put, m.mode) << m.word;
    // These are the two ends of a signed 16-bit number, and both are accepted. One step further,
    // 32768, is refused below.
    EXPECT_EQ(p.at, (std::array<int, 2>{-32768, 32767}));
  }
  // Without --put the field stays empty and is not set to 0, so a reader can tell an unspoken mode
  // from an explicit copy.
  EXPECT_EQ(parsed({"--to-png", "A.ICN", "a.png", "--over", "B", "--at", "0,0"}).put, std::nullopt);
}

// The grid is read as width, height and gap: 16x8+2 gives 16, 8 and 2.
TEST(Options, FindBoxesTakesAPictureABackgroundAndAGrid) {
  const Options o =
      parsed({"--find-boxes", "art/SHEET", "--background", "3", "--grid", "16x8+2", "--headless"});
  EXPECT_EQ(o.command, Command::find_boxes);
  EXPECT_EQ(o.find_boxes, "art/SHEET");
  EXPECT_EQ(o.background, 3);
  EXPECT_EQ(o.grid, (std::array<int, 3>{16, 8, 2}));
  // The picture's name belongs to --find-boxes and is kept in find_boxes, so nothing is left over
  // as a program argument even though an option follows it.
  EXPECT_TRUE(o.program_args.empty());
  // Without +GAP the gap is 0. A cell of 640x350 is the largest accepted, and the name may follow
  // an equals sign too.
  EXPECT_EQ(parsed({"--grid=640x350", "--find-boxes=S"}).grid, (std::array<int, 3>{640, 350, 0}));
  const Options plain = parsed({"--find-boxes", "S"});
  EXPECT_EQ(plain.background, std::nullopt);
  EXPECT_EQ(plain.grid, std::nullopt);
}

// The number of words that --to-source takes depends on --sheet: an icon and a source file without
// it, the source file alone with it. The parser therefore has to know of a --sheet given earlier
// or later on the line.
TEST(Options, ToSourceTakesAnIconAndASourceOrWithASheetTheSourceAlone) {
  const Options one = parsed({"--to-source", "A.ICN", "a.inc", "--lang", "pascal", "--mask", "5"});
  EXPECT_EQ(one.command, Command::to_source);
  EXPECT_EQ(one.source_icon, "A.ICN");
  EXPECT_EQ(one.source, "a.inc");
  EXPECT_EQ(one.language, core::SourceLanguage::pascal);
  EXPECT_EQ(one.mask_colour, 5);
  // With --sheet, before NAME or after it: options may follow a sheet's NAME.
  for (const auto& args : {std::vector<std::string>{"--sheet", "b.txt", "ROSE", "--to-source",
                                                    "o.h", "--mask=0", "--lang", "asm"},
                           std::vector<std::string>{"--sheet", "b.txt", "--to-source", "o.h",
                                                    "--mask", "0", "--lang=asm", "ROSE"}}) {
    const Options sheet = parsed(args);
    // With both options present the sheet remains the command, and --to-source only adds an output
    // to it. That is why source is set while source_icon stays empty.
    EXPECT_EQ(sheet.command, Command::sheet);
    EXPECT_EQ(sheet.source, "o.h");
    EXPECT_EQ(sheet.source_icon, std::nullopt);
    EXPECT_EQ(sheet.language, core::SourceLanguage::assembler);
    EXPECT_EQ(sheet.mask_colour, 0);
    // In the first order the options stand after ROSE, yet they are parsed and not passed on, so
    // program_args holds the NAME alone.
    EXPECT_EQ(sheet.program_args, std::vector<std::string>{"ROSE"});
  }
  // Only options are picked out after a sheet's NAME; a plain word there is still handed to the
  // program.
  EXPECT_EQ(parsed({"--sheet", "b.txt", "ROSE", "x"}).program_args,
            (std::vector<std::string>{"ROSE", "x"}));
  // A cut takes --mask as a colour index without needing --to-source, and 15 is the highest index.
  // When it is not given the field is empty, since 0 would mean colour 0.
  const Options cut = parsed({"--mask", "15", "--headless", "--select", "0,0,1,1", "ROSE"});
  EXPECT_EQ(cut.command, Command::cut);
  EXPECT_EQ(cut.mask_colour, 15);
  EXPECT_EQ(parsed({"--headless", "--select", "0,0,1,1", "ROSE"}).mask_colour, std::nullopt);
}

// Each line must be refused with a message containing the phrase beside it. The phrases are
// fragments, so the rest of a message may be reworded without touching the table.
TEST(Options, BadOptionsAreRefusedWithAReason) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // Limits are tried one step outside the range: 640 and 350 for a corner, 16 and -1 for a colour,
  // 641 and 351 for a grid cell. Options that do not go together are tried with the command before
  // and after them, because a check made while reading left to right would miss one order. A new
  // option needs cases for a wrong value, an absent value and each command it does not go with.
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--select"}, "--select needs"},
      {{"--select", "1,2,3"}, "four whole numbers"},
      {{"--select", "1,2,3,4,5"}, "four whole numbers"},
      {{"--select", "1,2,3,x"}, "four whole numbers"},
      {{"--select", "640,0,0,0"}, "0-639"},
      {{"--select", "0,0,0,350"}, "0-349"},
      {{"--select", "-1,0,0,0"}, "0-639"},
      {{"--select", "1,2,3,4", "--events", "f"}, "cannot be used together"},
      {{"--console", "latin1"}, "utf8 or cp437"},
      {{"--scale", "0"}, "from 1 to 16"},
      {{"--scale", "2x"}, "from 1 to 16"},
      {{"--events"}, "needs a file"},
      {{"--screenshot="}, "needs a file"},
      {{"--window=yes"}, "unknown option"},
      {{"--to-png", "A.ICN"}, "an icon file and a PNG file"},
      {{"--to-png", "A.ICN", "a.png", "ROSE"}, "'ROSE' is one word too many"},
      {{"--palette", "ROSE.PCX", "ROSE"},
       "--palette does not go with a cut: it goes with --to-png or --view"},
      {{"--sheet", "b.txt", "--select", "1,2,3,4", "ROSE"}, "--select does not go with --sheet"},
      {{"--sheet", "b.txt", "--screenshot", "s.png", "ROSE"}, "--screenshot does not go with"},
      {{"--sheet", "b.txt", "--window", "ROSE"}, "--window does not go with --sheet"},
      {{"--to-png", "A.ICN", "a.png", "--scale", "2"}, "--scale does not go with --to-png"},
      {{"--to-png", "A.ICN", "a.png", "--no-aspect"},
       "--no-aspect does not go with --to-png: it goes with a cut or --view"},
      {{"--select", "1,2,3,4", "--to-png", "A.ICN", "a.png"}, "--select does not go with --to-png"},
      {{"--window", "--to-png", "A.ICN", "a.png"}, "--window does not go with --to-png"},
      {{"--view", "A.ICN", "--headless"}, "--headless does not go with --view"},
      {{"--sheet", "b.txt", "--to-png", "A.ICN", "a.png"},
       "--sheet and --to-png cannot be used together"},
      {{"--sheet"}, "needs a file"},
      {{"--view", "A.ICN", "ROSE"}, "'ROSE' is one word too many"},
      {{"--view"}, "needs an icon file"},
      {{"--to-pcx", "art.png"}, "--to-pcx needs a picture and a PCX file"},
      {{"--to-pcx", "art.png", "ART.PCX", "ART"}, "'ART' is one word too many"},
      {{"--to-pcx", "art.png", "ART.PCX", "--transparent", "16"}, "from 0 to 15"},
      {{"--to-pcx", "art.png", "ART.PCX", "--transparent", "-1"}, "from 0 to 15"},
      {{"--to-pcx", "art.png", "ART.PCX", "--transparent"}, "from 0 to 15"},
      {{"--to-pcx", "art.png", "ART.PCX", "--nearest=yes"}, "unknown option '--nearest=yes'"},
      {{"--nearest", "ROSE"}, "--nearest does not go with a cut: it goes with --to-pcx"},
      {{"--to-pcx", "art.png", "ART.PCX", "--palette", "ROSE"},
       "--palette does not go with --to-pcx: it goes with --to-png or --view"},
      {{"--to-png", "A.ICN", "a.png", "--to-pcx", "art.png", "ART.PCX"},
       "--to-pcx and --to-png cannot be used together"},
      {{"--to-png", "A.ICN", "a.png", "--over", "ROSE"}, "--over needs --at X,Y"},
      {{"--view", "A.ICN", "--over", "ROSE", "--at", "1"}, "--at needs X,Y"},
      {{"--view", "A.ICN", "--over", "ROSE", "--at", "1,2,3"}, "two whole numbers"},
      {{"--view", "A.ICN", "--over", "ROSE", "--at", "1,y"}, "not '1,y'"},
      {{"--view", "A.ICN", "--over", "ROSE", "--at", "32768,0"}, "from -32768 to 32767"},
      {{"--view", "A.ICN", "--over", "ROSE", "--at"}, "--at needs X,Y"},
      {{"--view", "A.ICN", "--over", "ROSE", "--at", "0,0", "--put", "paint"},
       "--put takes copy, xor, or, and or not"},
      {{"--view", "A.ICN", "--over", "ROSE", "--at", "0,0", "--put", "XOR"}, "--put takes"},
      {{"--view", "A.ICN", "--over", "ROSE", "--at", "0,0", "--mask="},
       "or with --over a mask file"},
      {{"--view", "A.ICN", "--over="}, "--over needs a picture"},
      {{"--to-png", "A.ICN", "a.png", "--at", "0,0"}, "--at goes with --over PICTURE"},
      {{"--view", "A.ICN", "--put", "xor"}, "--put goes with --over PICTURE"},
      {{"--view", "A.ICN", "--mask", "A.MSK"}, "--mask goes with --over PICTURE"},
      {{"--over", "ROSE", "--at", "0,0", "ROSE"},
       "--over does not go with a cut: it goes with --to-png or --view"},
      {{"--to-pcx", "art.png", "ART.PCX", "--at", "0,0"}, "--at does not go with --to-pcx"},
      {{"--to-png", "A.ICN", "a.png", "--over", "ROSE", "--at", "0,0", "--palette", "ROSE"},
       "--palette and --over cannot be used together"},
      {{"--find-boxes"}, "--find-boxes needs NAME"},
      {{"--find-boxes", "S", "T"}, "--find-boxes takes one NAME: 'T' is one word too many"},
      {{"--find-boxes", "S", "--background", "16"},
       "--background takes a colour index from 0 to 15"},
      {{"--find-boxes", "S", "--background", "-1"}, "from 0 to 15"},
      {{"--find-boxes", "S", "--background", "red"}, "from 0 to 15"},
      {{"--find-boxes", "S", "--background"}, "from 0 to 15"},
      {{"--find-boxes", "S", "--grid", "16"}, "--grid takes WxH or WxH+GAP"},
      {{"--find-boxes", "S", "--grid", "16x"}, "not '16x'"},
      {{"--find-boxes", "S", "--grid", "x16"}, "--grid takes WxH"},
      {{"--find-boxes", "S", "--grid", "16x16+"}, "--grid takes WxH"},
      {{"--find-boxes", "S", "--grid", "16+2x16"}, "--grid takes WxH"},
      {{"--find-boxes", "S", "--grid", "16x16x16"}, "--grid takes WxH"},
      {{"--find-boxes", "S", "--grid", "0x16"}, "W 1-640"},
      {{"--find-boxes", "S", "--grid", "641x16"}, "W 1-640"},
      {{"--find-boxes", "S", "--grid", "16x351"}, "H 1-350"},
      {{"--find-boxes", "S", "--grid", "16x16+640"}, "(0-639)"},
      {{"--find-boxes", "S", "--grid", "16x16+-1"}, "(0-639)"},
      {{"--find-boxes", "S", "--grid", "16X16"}, "--grid takes WxH"},
      {{"--find-boxes", "S", "--grid"}, "--grid takes WxH"},
      {{"--grid", "8x8", "ROSE"}, "--grid does not go with a cut: it goes with --find-boxes"},
      {{"--background", "3", "--sheet", "b.txt", "ROSE"},
       "--background does not go with --sheet: it goes with --find-boxes"},
      {{"--find-boxes", "S", "--select", "1,2,3,4"}, "--select does not go with --find-boxes"},
      {{"--find-boxes", "S", "--window"}, "--window does not go with --find-boxes"},
      {{"--sheet", "b.txt", "--find-boxes", "S"},
       "--find-boxes and --sheet cannot be used together"},
      {{"--mask", "16", "ROSE"}, "--mask takes a colour index from 0 to 15, not '16'"},
      {{"--mask", "-1", "ROSE"}, "--mask takes a colour index from 0 to 15, not '-1'"},
      {{"--mask", "3x", "ROSE"}, "--mask takes a colour index from 0 to 15, not '3x'"},
      {{"--mask"}, "--mask needs a colour index from 0 to 15"},
      // With an icon to show, --mask names a mask file to draw it with, over a picture.
      {{"--mask", "3", "--to-png", "A.ICN", "a.png"}, "--mask goes with --over PICTURE"},
      {{"--mask", "3", "--to-pcx", "art.png", "A.PCX"},
       "--mask does not go with --to-pcx: it goes with a cut, --sheet, --to-png, --view or "
       "--to-source"},
      {{"--lang", "basic", "--to-source", "A.ICN", "a.h"}, "--lang takes c, pascal or asm"},
      {{"--lang", "c", "ROSE"},
       "--lang does not go with a cut: it goes with --sheet or --to-source"},
      {{"--sheet", "b.txt", "--lang", "c", "ROSE"}, "--lang goes with --to-source"},
      {{"--to-source"}, "--to-source needs an icon file and a source file, or with --sheet"},
      {{"--to-source", "A.ICN"}, "--to-source needs an icon file and a source file"},
      {{"--to-source", "A.ICN", "--mask", "2"}, "--to-source needs an icon file and a source file"},
      {{"--to-source", "A.ICN", "a.h", "ROSE"}, "'ROSE' is one word too many"},
      {{"--to-source", "A.ICN", "a.h", "--select", "1,2,3,4"},
       "--select does not go with --to-source"},
      {{"--to-source", "a.h", "ROSE", "--sheet", "b.txt"},
       "with --sheet, --to-source takes the source file alone: 'ROSE' is one word too many"},
      {{"--to-png", "A.ICN", "a.png", "--to-source", "A.ICN", "a.h"},
       "--to-source and --to-png cannot be used together"},
      {{"--sheet", "b.txt", "ROSE", "--bogus"}, "unknown option '--bogus'"},
  };
  for (const Case& c : cases) {
    // The line is parsed a second time to print the reason. Many cases share the same first
    // argument, so the reason is what tells them apart in a failure.
    EXPECT_NE(refused(c.args).find(c.says), std::string::npos)
        << c.args[0] << ": " << refused(c.args);
  }
}

}  // namespace
}  // namespace host
