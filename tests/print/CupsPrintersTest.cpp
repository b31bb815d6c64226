// Printers of the test program's own cupsd: the label queue with its small PPD and a raw queue.
#include "PrintTestSupport.h"

#include "print/settings/DefaultPrinterName.h"
#include "print/settings/DeviceContextPolicy.h"
#include "print/settings/PrintSettingsDevice.h"
#include "print/settings/PrinterDC.h"

#include <cups/cups.h>

#include <chrono>
#include <thread>

namespace kp {

namespace {

class CupsPrintersTest : public PrintTest {
 protected:
  void SetUp() override {
    PrintTest::SetUp();
    KP_REQUIRE_CUPS();
  }
  // Settings of a 50 × 30 mm label on the page given, for the printer.
  std::unique_ptr<TPrintSettings> Settings(TVisualLabel& label, const QString& printer) {
    auto ps = std::make_unique<TPrintSettings>(&label);
    ps->SetPrinterName(printer);
    ps->ReadParamsFromTemplate(label.Designs().First()->Name());
    ps->AutoPageMargins = true;
    return ps;
  }
};

TEST_F(CupsPrintersTest, PrinterListAndDefaultPrinterOfTheServer) {
  QString error;
  QStringList names = CupsPrinterNames(&error);
  names.sort();
  EXPECT_EQ(names, (QStringList{kLabelQueue, kRawQueue}));
  EXPECT_EQ(error, QString());
  EXPECT_EQ(TPrintSettings::GetDefaultPrinterName(), QString::fromLatin1(kLabelQueue));
  {
    test::TTestCoreObjects program;
    program.DefaultPrinterNameLookup();
    EXPECT_TRUE(DefaultPrinterNameLookup()->WaitUntilDone());
    EXPECT_EQ(TPrintSettings::GetDefaultPrinterName(), QString::fromLatin1(kLabelQueue));
  }

  // With no printer chosen anywhere, the default printer.
  TPrintSettings ps;
  ps.SetPrinterNameOrDefaultPrinterName();
  EXPECT_EQ(ps.PrinterName(), QString::fromLatin1(kLabelQueue));

  int reads = 0;
  TPrinterList list;
  list.ReadPrinterNames = [&reads] {
    ++reads;
    return CupsPrinterNames();
  };
  EXPECT_TRUE(list.IsPrinterInstalled(QStringLiteral("kplabel")));
  EXPECT_TRUE(list.IsPrinterInstalled(QString::fromLatin1(kRawQueue)));
  EXPECT_EQ(reads, 1);
  EXPECT_FALSE(list.IsPrinterInstalled(QStringLiteral("Missing")));
  EXPECT_FALSE(list.IsPrinterInstalled(QStringLiteral("Missing")));
  EXPECT_EQ(reads, 3);
  // A queue added while the program runs is found at the first question for it.
  ASSERT_TRUE(TestCupsServer()->AddQueue("KpLater", ""));
  EXPECT_TRUE(list.IsPrinterInstalled(QStringLiteral("KpLater")));
  EXPECT_EQ(reads, 4);
  EXPECT_TRUE(TestCupsServer()->RemoveQueue("KpLater"));

  TPrinterList none;
  none.ReadPrinterNames = [] { return QStringList(); };
  EXPECT_FALSE(none.IsPrinterInstalled(QString::fromLatin1(kLabelQueue)));
}

TEST_F(CupsPrintersTest, WhatTheLabelQueueOffers) {
  TCupsQueue queue;
  ASSERT_EQ(TCupsQueue::Open(QString::fromLatin1(kLabelQueue), queue), QString());
  QStringList media;
  for (const TQueueMedia& m : queue.Media)
    media.append(QStringLiteral("%1 %2 %3x%4 %5")
                     .arg(m.Keyword, m.Name)
                     .arg(m.WidthMM)
                     .arg(m.LengthMM)
                     .arg(m.Index));
  EXPECT_EQ(media, (QStringList{"na_index-4x6_4x6in 4 x 6 in 101.6x152.4 1",
                                "iso_a4_210x297mm A4 210x297 2",
                                "custom_2x1in_2x1in 2 x 1 in 50.8x25.4 3"}));
  ASSERT_EQ(queue.Sources.size(), 2u);
  EXPECT_EQ(queue.Sources[1].Keyword, QStringLiteral("manual"));
  EXPECT_EQ(queue.Sources[1].ID, 4);
  EXPECT_EQ(queue.Resolutions, (std::vector<TQueueResolution>{{203, 203}, {300, 300}}));
  EXPECT_FALSE(queue.IsRemote);
  const TDevMode defaults = queue.DefaultDevMode();
  EXPECT_EQ(defaults.dmPaperSize, 1);
  EXPECT_EQ(defaults.dmPrintQuality, 203);
  EXPECT_TRUE(defaults.dmFields & DM_DUPLEX);
  EXPECT_FALSE(defaults.dmFields & DM_COLOR);

  TCupsQueue raw;
  ASSERT_EQ(TCupsQueue::Open(QString::fromLatin1(kRawQueue), raw), QString());
  EXPECT_TRUE(raw.Media.empty());
  EXPECT_TRUE(raw.Resolutions.empty());
  TCupsQueue missing;
  EXPECT_EQ(TCupsQueue::Open(QStringLiteral("Missing"), missing),
            QStringLiteral("The printer name is invalid."));

  // Through the print settings: formats and sources of the queue, the standard formats for a
  // built-in or missing printer; the defaults read from the queue.
  auto label = MakeLabel(50, 30);
  auto ps = Settings(*label, QString::fromLatin1(kLabelQueue));
  ps->GetPageFormats(ps->PageFormats);
  ASSERT_EQ(ps->PageFormats.Items.size(), 3u);
  EXPECT_EQ(ps->PageFormats.Items[1]->Name, QStringLiteral("A4"));
  EXPECT_EQ(ps->PageFormats.Items[1]->Index, 2);
  ps->GetPaperSources(ps->PaperSources);
  ASSERT_EQ(ps->PaperSources.Items.size(), 2u);
  EXPECT_EQ(ps->PaperSources.Items[0]->Name, QStringLiteral("Main"));
  EXPECT_EQ(TPrintSettingsDevice(*ps).Printer_ReadDefaultParams(), QString());
  EXPECT_EQ(ps->PageSize, (TPointF{101.6f, 152.4f}));
  EXPECT_EQ(ps->Printer_PrintQuality, 203);
  EXPECT_EQ(ps->DevModeFieldsSupported, defaults.dmFields);

  TPageFormats formats;
  ps->SetPrinterName(kBuiltInPrinterPDF);
  ps->GetPageFormats(formats);
  EXPECT_EQ(formats.Items.size(), 14u);
  ps->SetPrinterName(QStringLiteral("Missing"));
  ps->GetPaperSources(ps->PaperSources);
  EXPECT_TRUE(ps->PaperSources.Items.empty());
}

TEST_F(CupsPrintersTest, MetricsOfTheLabelQueue) {
  auto label = MakeLabel(50, 30);
  auto a4 = Settings(*label, QString::fromLatin1(kLabelQueue));
  a4->FillDrawParams();
  const TDrawParams& p = a4->DrawParams;
  EXPECT_EQ(p.DpiX, 203);
  EXPECT_EQ(p.DpiY, 203);
  EXPECT_NEAR(p.PageWidth, 210 / 25.4 * 203, 1.5);
  EXPECT_NEAR(p.PageHeight, 297 / 25.4 * 203, 1.5);
  // The PPD's printable area of A4: 18 points at the sides, 36 at top and bottom.
  EXPECT_NEAR(p.PhysicalOffsetX, 18 / 72.0 * 203, 1);
  EXPECT_NEAR(p.PhysicalOffsetY, 36 / 72.0 * 203, 1);
  EXPECT_NEAR(p.PrintableWidth, 559 / 72.0 * 203, 2);
  EXPECT_NEAR(a4->PageMargins.Left, (p.PhysicalOffsetX + 1) * 25.4 / 203, 1e-4);
  EXPECT_NEAR(p.MarginsPx.Top, (p.PhysicalOffsetY + 1), 0.01);
  EXPECT_EQ(a4->SaveAsImages_DPI, 203);
  EXPECT_FALSE(a4->IsItANetworkPrinter);
  EXPECT_FALSE(a4->ErrorUnitStorage.HasAny());

  auto fine = Settings(*label, QString::fromLatin1(kLabelQueue));
  fine->Printer_PrintQuality = 300;
  fine->FillDrawParams();
  EXPECT_EQ(fine->DrawParams.DpiX, 300);
  EXPECT_NEAR(fine->DrawParams.PageWidth, 210 / 25.4 * 300, 1.5);

  // One 4 × 6 in label on its own paper: the whole page is printable.
  auto big = MakeLabel(101.6f, 152.4f, 101.6f, 152.4f);
  auto roll = Settings(*big, QString::fromLatin1(kLabelQueue));
  roll->FillDrawParams();
  EXPECT_EQ(roll->DrawParams.PhysicalOffsetX, 0);
  EXPECT_EQ(roll->PageMargins, (TRectF{0, 0, 0, 0}));
  EXPECT_TRUE(roll->DrawParams.IsOneLabelPerPage());

  // A raw queue names no resolution: 203 dpi on the settings' page.
  auto raw = Settings(*label, QString::fromLatin1(kRawQueue));
  raw->FillDrawParams();
  EXPECT_EQ(raw->DrawParams.DpiX, 203);
  EXPECT_NEAR(raw->DrawParams.PageWidth, 210 / 25.4 * 203, 1.5);
  EXPECT_FALSE(raw->ErrorUnitStorage.HasAny());
}

TEST_F(CupsPrintersTest, ALabelOfExactlyItsPapersSizeFitsTheLabelQueuesPage) {
  // The paper is as many device pixels as its millimetres make, rounded, so that a label of the
  // paper's own size is not a pixel off it.
  struct Case {
    float widthMm;
    float heightMm;
  };
  for (const Case& c : {Case{100, 50}, Case{57, 32}, Case{101.6f, 152.4f}}) {
    auto label = MakeLabel(c.widthMm, c.heightMm, c.widthMm, c.heightMm);
    auto ps = Settings(*label, QString::fromLatin1(kLabelQueue));
    ps->FillDrawParams();
    const TDrawParams& p = ps->DrawParams;
    EXPECT_EQ(p.PageWidth, std::lround(c.widthMm / 25.4 * 203)) << c.widthMm;
    EXPECT_EQ(p.PageHeight, std::lround(c.heightMm / 25.4 * 203)) << c.widthMm;
    EXPECT_EQ(p.PrintableWidth, p.PageWidth) << c.widthMm;
    EXPECT_FALSE(ps->ErrorUnitStorage.HasAny()) << c.widthMm;
  }
}

TEST_F(CupsPrintersTest, ASlowPrinterIsMarkedOfflineForAWhile) {
  int made = 0;
  int pumps = 0;
  TDeviceContextPolicy policy;
  policy.CreateDC = [&made](const QString& name, const TDevMode* mode,
                            std::unique_ptr<TPrinterDC>& dc) {
    ++made;
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    return TPrinterDC::Create(name, mode, dc);
  };
  policy.ProcessMessages = [&pumps] { ++pumps; };
  policy.MessagesAfterMs = 30;
  policy.SlowAfterMs = 60;
  objects.DeviceContextPolicy(policy);

  auto label = MakeLabel(50, 30);
  const QString printer = QString::fromLatin1(kLabelQueue);
  auto first = Settings(*label, printer);
  first->FillDrawParams();
  EXPECT_EQ(made, 1);
  EXPECT_GT(pumps, 0);
  EXPECT_EQ(first->DrawParams.DpiX, 203);  // correct metrics all the same
  TDrawParamsCache& cache = *DrawParamsCache();
  EXPECT_TRUE(cache.IsOffline(printer.toLower()));

  // Within the time the cached metrics serve, without a device context; they are of A4, so a
  // 4 × 6 in page is reported as not supported.
  auto second = Settings(*label, printer);
  second->PageSize = {101.6f, 152.4f};
  second->FillDrawParams();
  EXPECT_EQ(made, 1);
  EXPECT_EQ(second->DrawParams.PageWidth, first->DrawParams.PageWidth);
  EXPECT_NE(second->ErrorUnitStorage.FindByCode(5), nullptr);

  cache.Add(printer, second->DrawParams, true);
  ASSERT_EQ(cache.Items.size(), 1u);
  cache.Items[0]->UpdateTime -= 121.0 / 86400;
  EXPECT_FALSE(cache.IsOffline(printer));
  EXPECT_EQ(cache.Items.size(), 1u);
  EXPECT_FALSE(cache.Items[0]->IsOffline);

  // A task that fails gives no context and counts as slow.
  policy.CreateDC = [&made](const QString&, const TDevMode*,
                            std::unique_ptr<TPrinterDC>&) -> QString {
    ++made;
    throw TException(QStringLiteral("driver crashed"));
  };
  objects.DeviceContextPolicy(policy);
  auto failing = Settings(*label, printer);
  failing->FillDrawParams();
  EXPECT_EQ(made, 2);
  EXPECT_EQ(failing->DrawParams.DpiX, 203);
  EXPECT_NEAR(failing->DrawParams.PageWidth, 210 / 25.4 * 203, 0.01);
  EXPECT_TRUE(cache.IsOffline(printer));

  // Contexts made on the calling thread (the print servers) never mark a printer offline.
  cache.Clear();
  policy.CreateDC = [&made](const QString& name, const TDevMode* mode,
                            std::unique_ptr<TPrinterDC>& dc) {
    ++made;
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    return TPrinterDC::Create(name, mode, dc);
  };
  policy.CreateOnCallingThread = true;
  objects.DeviceContextPolicy(policy);
  auto server = Settings(*label, printer);
  server->FillDrawParams();
  EXPECT_EQ(made, 3);
  EXPECT_FALSE(cache.IsOffline(printer));
  EXPECT_TRUE(cache.Items.empty());
}

TEST_F(CupsPrintersTest, AServerThatDoesNotAnswer) {
  // libcups keeps the server per thread: this thread alone asks a port nobody listens on.
  QString listError, openError;
  QStringList names;
  std::thread([&] {
    cupsSetServer("127.0.0.1:1");
    names = CupsPrinterNames(&listError);
    TCupsQueue queue;
    openError = TCupsQueue::Open(QString::fromLatin1(kLabelQueue), queue);
  }).join();
  EXPECT_TRUE(names.isEmpty());
  EXPECT_TRUE(listError.startsWith(QStringLiteral("The print server 127.0.0.1:1 does not answer")))
      << listError.toStdString();
  EXPECT_EQ(openError, listError);
}

}  // namespace

}  // namespace kp
