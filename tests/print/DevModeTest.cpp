/*
 * Checks how a print queue's description, the print settings and a device mode are turned into one
 * another. Each queue here is filled in by hand instead of being opened from a server, so the
 * expected numbers follow from LabelQueue alone. The queue yields a default or stored device mode,
 * TPrintSettingsDevice writes settings into such a mode and reads them back, and the queue then
 * corrects a mode and turns it into job options. Media and sources are matched by number along
 * this path, so the numbers in LabelQueue recur as dmPaperSize and dmDefaultSource in the tests.
 */
#include "PrintTestSupport.h"

#include "print/settings/PrintSettingsDevice.h"

namespace kp {

namespace {

// A queue as a CUPS server would describe a small label printer.
TCupsQueue LabelQueue() {
  TCupsQueue queue;
  queue.Name = QStringLiteral("Label");
  // The last value of each medium is its paper number: 1 for the 4 x 6 in label, 2 for A4. The
  // sizes are in millimetres.
  queue.Media = {
      {QStringLiteral("na_index-4x6_4x6in"), QStringLiteral("4 x 6 in"), 101.6f, 152.4f, 1},
      {QStringLiteral("iso_a4_210x297mm"), QStringLiteral("A4"), 210, 297, 2}};
  queue.DefaultMedia = QStringLiteral("na_index-4x6_4x6in");
  queue.Sources = {{QStringLiteral("main"), QStringLiteral("Main"), 1},
                   {QStringLiteral("manual"), QStringLiteral("Manual"), 4}};
  queue.Resolutions = {{203, 203}, {300, 300}};
  queue.DefaultResolution = {203, 203};
  // Short-edge duplex is left out on purpose for the tests: DMDUP_HORIZONTAL has to be refused
  // while DMDUP_VERTICAL passes.
  queue.Sides = {QStringLiteral("one-sided"), QStringLiteral("two-sided-long-edge")};
  queue.DefaultSides = QStringLiteral("one-sided");
  queue.ColorModes = {QStringLiteral("monochrome")};
  return queue;
}

TEST(DevModeTest, TheQueueDefaults) {
  const TCupsQueue queue = LabelQueue();
  const TDevMode mode = queue.DefaultDevMode();
  // DM_COLOR is absent because the queue offers monochrome only; DM_DUPLEX is present because it
  // offers two kinds of sides.
  EXPECT_EQ(mode.dmFields, DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH |
                               DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_YRESOLUTION |
                               DM_DUPLEX);
  EXPECT_EQ(mode.dmPaperSize, 1);
  // Device modes hold paper sizes in tenths of a millimetre: 101.6 mm becomes 1016.
  EXPECT_EQ(mode.dmPaperWidth, 1016);
  EXPECT_EQ(mode.dmPaperLength, 1524);
  EXPECT_EQ(mode.dmPrintQuality, 203);
  EXPECT_EQ(mode.dmDuplex, DMDUP_SIMPLEX);
  EXPECT_EQ(mode.dmColor, DMCOLOR_MONOCHROME);
  // 0 is neither of the queue's source numbers (1 and 4), so no tray is chosen by default.
  EXPECT_EQ(mode.dmDefaultSource, 0);

  // The destination's own options (lpoptions, server defaults) over the defaults.
  TCupsQueue stored = LabelQueue();
  // One media option carries both the paper and the source: A4 gives paper number 2, manual gives
  // source 4.
  stored.Options = {{QStringLiteral("media"), QStringLiteral("A4,manual")},
                    {QStringLiteral("Resolution"), QStringLiteral("300dpi")},
                    {QStringLiteral("sides"), QStringLiteral("two-sided-long-edge")},
                    {QStringLiteral("orientation-requested"), QStringLiteral("4")}};
  const TDevMode user = stored.StoredDevMode();
  EXPECT_EQ(user.dmPaperSize, 2);
  EXPECT_EQ(user.dmDefaultSource, 4);
  EXPECT_EQ(user.dmPrintQuality, 300);
  EXPECT_EQ(user.dmDuplex, DMDUP_VERTICAL);
  EXPECT_EQ(user.dmOrientation, DMORIENT_LANDSCAPE);
}

TEST(DevModeTest, SettingsIntoADeviceMode) {
  const TCupsQueue queue = LabelQueue();
  TPrintSettings ps;
  // The page formats have to be filled before saving, since the page size is matched against them
  // to find the paper number.
  for (const TQueueMedia& media : queue.Media) {
    auto format = std::make_unique<TPageFormat>();
    format->Name = media.Name;
    format->SizeMMX = media.WidthMM;
    format->SizeMMY = media.LengthMM;
    format->Index = media.Index;
    ps.PageFormats.Items.push_back(std::move(format));
  }
  const quint32 mask = queue.SupportedFields();
  TPrintSettingsDevice device(ps);
  // The first format of the queue goes by its paper number too.
  ps.PageSize = {101.6f, 152.4f};
  ps.Printer_Color = 2;  // the queue has no colour
  ps.Printer_Duplex = 2;
  ps.Printer_PrintQuality = 300;
  TDevMode mode;
  device.SaveParamsToDevMode(mode, mask);
  EXPECT_EQ(mode.dmPaperSize, 1);
  // Saving also changes the settings themselves: the colour the queue lacks is reset in ps, not
  // just left out of the mode.
  EXPECT_EQ(ps.Printer_Color, 0);
  EXPECT_EQ(mode.dmColor, 0);
  EXPECT_EQ(mode.dmDuplex, DMDUP_VERTICAL);
  EXPECT_EQ(mode.dmPrintQuality, 300);
  EXPECT_TRUE(mode.dmFields & DM_DUPLEX);
  EXPECT_FALSE(mode.dmFields & DM_COLOR);

  // 0.05 mm off still counts as A4, whereas 1 mm off in the next case makes it a user-defined
  // paper with its own width and length.
  ps.PageSize = {210.05f, 297};
  device.SaveParamsToDevMode(mode, mask);
  EXPECT_EQ(mode.dmPaperSize, 2);
  ps.PageSize = {210, 296};
  ps.SetOrientationIsLandscape(true);
  device.SaveParamsToDevMode(mode, mask);
  EXPECT_EQ(mode.dmPaperSize, DMPAPER_USER);
  EXPECT_EQ(mode.dmPaperWidth, 2100);
  EXPECT_EQ(mode.dmPaperLength, 2960);
  EXPECT_EQ(mode.dmOrientation, DMORIENT_LANDSCAPE);
  ps.PageSize = {10.25f, 10.35f};  // tenths rounded to the nearest, halves to even
  device.SaveParamsToDevMode(mode, mask);
  // 10.25 mm is 102.5 tenths and goes down to the even 102; 10.35 mm is 103.5 and goes up to 104.
  EXPECT_EQ(mode.dmPaperWidth, 102);
  EXPECT_EQ(mode.dmPaperLength, 104);

  // The settings from a device mode; a print job keeps its page and orientation.
  TDevMode zero = mode;
  zero.dmPaperWidth = 0;
  zero.dmPaperLength = 0;
  zero.dmOrientation = DMORIENT_PORTRAIT;
  zero.dmDefaultSource = 4;
  // With IsPrintJob set and true as the last argument, the source is still taken from the mode,
  // but the zero page size and portrait are ignored. The same call with false takes them over.
  ps.IsPrintJob = true;
  device.ReadParamsFromDevMode(&zero, mask, true);
  EXPECT_TRUE(ps.OrientationIsLandscape());
  EXPECT_EQ(ps.Printer_DefaultSource, 4);
  EXPECT_EQ(ps.PageSize, (TPointF{10.25f, 10.35f}));
  device.ReadParamsFromDevMode(&zero, mask, false);
  EXPECT_FALSE(ps.OrientationIsLandscape());
  EXPECT_EQ(ps.PageSize, (TPointF{0, 0}));
  // A null device mode has to be accepted; the check is that the call returns.
  device.ReadParamsFromDevMode(nullptr, mask, false);
}

TEST(DevModeTest, TheQueueCorrectsWhatItDoesNotTake) {
  const TCupsQueue queue = LabelQueue();
  TDevMode mode = queue.DefaultDevMode();
  mode.dmOrientation = 7;
  mode.dmPaperSize = 99;
  mode.dmPaperWidth = 500;
  mode.dmPaperLength = 300;
  mode.dmDefaultSource = 9;
  // 290 is not offered, so the nearer of 203 and 300 is expected, and the missing vertical
  // resolution follows it.
  mode.dmPrintQuality = 290;
  mode.dmYResolution = 0;
  mode.dmDuplex = DMDUP_HORIZONTAL;
  mode.dmColor = DMCOLOR_COLOR;
  mode.dmCopies = 0;
  queue.Validate(mode);
  EXPECT_EQ(mode.dmOrientation, DMORIENT_PORTRAIT);
  EXPECT_EQ(mode.dmPaperSize, DMPAPER_USER);
  EXPECT_EQ(mode.dmDefaultSource, 0);
  EXPECT_EQ(mode.dmPrintQuality, 300);
  EXPECT_EQ(mode.dmYResolution, 300);
  EXPECT_EQ(mode.dmDuplex, DMDUP_SIMPLEX);
  EXPECT_EQ(mode.dmColor, DMCOLOR_MONOCHROME);
  EXPECT_EQ(mode.dmCopies, 1);

  // Validate has reset source and duplex, so values the queue does offer are set before asking for
  // the options. The 500 x 300 tenths survived it and give Custom.50x30mm.
  mode.dmDefaultSource = 4;
  mode.dmDuplex = DMDUP_VERTICAL;
  EXPECT_EQ(queue.JobOptions(mode), (TJobOptions{{"media", "Custom.50x30mm"},
                                                 {"media-source", "manual"},
                                                 {"printer-resolution", "300dpi"},
                                                 {"sides", "two-sided-long-edge"}}));
  // A known paper number wins over the width and length, which still say 50 x 30 mm.
  mode.dmPaperSize = 2;
  EXPECT_EQ(queue.JobOptions(mode).front(), (QPair<QString, QString>("media", "iso_a4_210x297mm")));

  // Merged with a device mode given: only the fields it carries.
  TDevMode in;
  in.dmFields = DM_PRINTQUALITY | DM_COLOR;
  in.dmPrintQuality = 300;
  // dmFields does not name the paper size, so this 2 must be ignored and the default 1 kept.
  in.dmPaperSize = 2;
  std::unique_ptr<TDevMode> out;
  EXPECT_EQ(TPrintSettingsDevice::GetACopyOfDefaultDevMode(queue, &in, out), QString());
  EXPECT_EQ(out->dmPrintQuality, 300);
  EXPECT_EQ(out->dmPaperSize, 1);
  std::unique_ptr<TDevMode> none;
  EXPECT_EQ(TPrintSettingsDevice::ValidateDevMode(queue, none),
            QStringLiteral("DeviceMode is nil."));
}

TEST(DevModeTest, NamesAndNumbersOfMediaAndSources) {
  struct Media {
    const char* keyword;
    const char* name;
  };
  // A keyword without a familiar name is shown by its size, and one without a size, such as odd,
  // is shown unchanged.
  const Media media[] = {
      {"iso_a4_210x297mm", "A4"},         {"na_letter_8.5x11in", "Letter"},
      {"na_index-4x6_4x6in", "4 x 6 in"}, {"custom_50x30mm_50x30mm", "50 x 30 mm"},
      {"oe_w288h432_4x6in", "4 x 6 in"},  {"odd", "odd"}};
  for (const Media& m : media)
    EXPECT_EQ(MediaNameForShow(QString::fromLatin1(m.keyword)), QString::fromLatin1(m.name))
        << m.keyword;
  struct Source {
    const char* keyword;
    int position;
    int id;
  };
  // The number is not simply the position: auto at position 1 gives 7, and tray-3 at position 2
  // gives 259.
  const Source sources[] = {{"main", 0, 1}, {"manual", 3, 4}, {"auto", 1, 7}, {"tray-3", 2, 259}};
  for (const Source& s : sources)
    EXPECT_EQ(PaperSourceID(QString::fromLatin1(s.keyword), s.position), s.id) << s.keyword;
}

}  // namespace

}  // namespace kp
