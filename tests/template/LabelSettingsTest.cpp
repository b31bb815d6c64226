/*
 * Checks the settings objects that belong to a label template: print, counter and data entry
 * settings, and the records mapping. The tests reach them through a TLabelTemplate, except for the
 * counter defaults, which use settings built with a null owner. Record(label) begins collecting
 * the label's change reports in the fixture's `reports`, so it follows any set-up whose reports
 * don't matter, and reports.clear() restarts the count before a step under test. The fixture's
 * `objects` holds the application settings and the template services, and a test that needs other
 * ones replaces them before the call that reads them.
 */
#include "TemplateTestSupport.h"

#include "model/data/DataRec.h"
#include "model/settings/AppSettings.h"

namespace kp {
namespace {

// Services whose formulas upper-case the text.
class FakeServices : public TPlainTemplateServices {
 public:
  // Keeps the arguments as they came in, before the upper-casing, so a test can tell the text
  // handed over from the text returned. The record is held as a bare pointer, good only for
  // comparing while the caller's record lives.
  QString RenderTextWithFormulas(const QString& text, const TDataRec* record) const override {
    lastText = text;
    lastRecord = record;
    return text.toUpper();
  }

  // Mutable because the overridden method is const but still has to note its arguments.
  mutable QString lastText;
  mutable const TDataRec* lastRecord = nullptr;
};

TEST_F(TemplateTest, PageSizeFollowsTheUnitOfLengthWhenCleared) {
  TLabelTemplate metric;
  EXPECT_EQ(metric.CommonPrintSettings().PaperWidth(), 210.0f);
  EXPECT_EQ(metric.CommonPrintSettings().PaperHeight(), 297.0f);

  // A user who works in inches.
  objects.Settings().UserSettings.UnitOfLengthClass.SetUnitOfLength(uolInch);
  // The unit is read while the template is built, so it has to be set before this line. Sizes stay
  // in millimetres for inch users too: 8.5 x 11 inches is 8.5 * 25.4 = 215.9 by 11 * 25.4 = 279.4.
  TLabelTemplate imperial;
  EXPECT_EQ(imperial.CommonPrintSettings().PaperWidth(), 215.9f);
  EXPECT_EQ(imperial.CommonPrintSettings().PaperHeight(), 279.4f);
  EXPECT_EQ(imperial.Designs().First()->PrintSettings().PaperWidth(), 215.9f);
  // Settings already made keep their page.
  EXPECT_EQ(metric.CommonPrintSettings().PaperWidth(), 210.0f);
}

TEST_F(TemplateTest, PrintSettingsDefaultsAssignAndValidation) {
  TLabelTemplate label;
  TLabelPrintSettings& settings = label.CommonPrintSettings();
  EXPECT_EQ(settings.Width(), 1.0f);
  EXPECT_EQ(settings.PrintDirection(), pdLeftToRightAndTopToBottom);
  EXPECT_EQ(settings.PrinterSelectionMethod(), psmLastUsed);

  settings.SetWidth(0);
  settings.SetHeight(-3);
  Record(label);
  // Zero and negative sizes both become 5, not the default width of 1, and the correction sends no
  // report. A usable size such as 62.5 passes through unchanged.
  settings.ValidateAndAdjustParameters();
  EXPECT_EQ(settings.Width(), 5.0f);
  EXPECT_EQ(settings.Height(), 5.0f);
  EXPECT_TRUE(reports.empty());
  settings.SetWidth(62.5f);
  settings.ValidateAndAdjustParameters();
  EXPECT_EQ(settings.Width(), 62.5f);

  settings.SetSelectedPrinter("Zebra");
  settings.SetPrinterSelectionMethod(psmSelected);
  settings.SetPrinterDefaultSource(2);
  TLabelPrintSettings& own = label.Designs().First()->PrintSettings();
  reports.clear();
  // Several values differ here, yet Assign sends a single report. Both settings objects belong to
  // the same label, so the setters above reported into the same list, hence the clear just before.
  // The owner isn't copied from the source.
  own.Assign(settings);
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_EQ(own.Width(), 62.5f);
  EXPECT_EQ(own.SelectedPrinter(), "Zebra");
  EXPECT_EQ(own.PrinterDefaultSource(), 2);
  EXPECT_EQ(own.Owner(), &label);
}

TEST_F(TemplateTest, CounterNames) {
  TLabelTemplate label;
  label.SetGuid("L");
  TDesign& design = *label.Designs().First();
  design.SetGuid("D");
  TLabelElement* counter = AddElement(design, eltCounter);
  counter->SetID(7);
  TCounterSettings& settings = counter->CounterSettings();

  // The automatic name is "@auto_" followed by the label GUID, the design GUID and the element ID,
  // joined by underscores. GetDefaultName builds the same text without the prefix.
  EXPECT_EQ(settings.GetNameOrAutoName(counter), "@auto_L_D_7");
  EXPECT_EQ(settings.GetNameOrAutoName("L", "D", 7), "@auto_L_D_7");
  EXPECT_EQ(TCounterSettings::GetDefaultName("L", "D", 7), "L_D_7");
  TLabelElement* shape = AddElement(design);
  // An element that isn't a counter has no automatic name, and neither has a null element.
  EXPECT_EQ(shape->CounterSettings().GetNameOrAutoName(shape), "");
  EXPECT_EQ(settings.GetNameOrAutoName(nullptr), "");

  Record(label);
  settings.SetName("  Serial  ");
  EXPECT_EQ(settings.Name(), "Serial");
  EXPECT_EQ(reports.size(), 1u);
  // The name is trimmed before it is compared with the stored one, so "Serial " equals "Serial"
  // and no second report follows.
  settings.SetName("Serial ");
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_EQ(settings.GetNameOrAutoName(counter), "Serial");

  struct Case {
    const char* name;
    const char* added;
    const char* removed;
  };
  // The prefix is recognised in any letter case, but only at the start of the name. Adding leaves
  // an existing prefix as written, and removing takes off one prefix only, so "COUNTER.counter.A"
  // becomes "counter.A".
  const Case cases[] = {{"Counter.A", "Counter.A", "A"},
                        {"A", "counter.A", "A"},
                        {"counter.A", "counter.A", "A"},
                        {"COUNTER.counter.A", "COUNTER.counter.A", "counter.A"},
                        {"my.counter.A", "counter.my.counter.A", "my.counter.A"}};
  for (const Case& c : cases) {
    EXPECT_EQ(TCounterSettings::AddFieldNameScope(c.name), c.added) << c.name;
    EXPECT_EQ(TCounterSettings::RemoveFieldNameScope(c.name), c.removed) << c.name;
  }
}

TEST_F(TemplateTest, WhichCounterSettingsAreTheDefaults) {
  TCounterSettings settings(nullptr);
  EXPECT_TRUE(settings.IsSettingsDefaults());
  settings.SetIncrementBy(-1);
  settings.SetScope(csLabelsPerPage);
  settings.SetStartNumber(100);
  settings.SetName("N");
  settings.SetStoreLastPrintedNumber(true);
  settings.SetForCurrentDesignOnly(true);
  // A step of -1 still counts as default, unlike the 2 and 0 tried below. Scope, start number,
  // name and the two flags set above play no part in the answer.
  EXPECT_TRUE(settings.IsSettingsDefaults());

  const std::function<void(TCounterSettings&)> changes[] = {
      [](TCounterSettings& s) { s.SetResetAfter(1); },
      [](TCounterSettings& s) { s.SetIncrementBy(2); },
      [](TCounterSettings& s) { s.SetIncrementBy(0); },
      [](TCounterSettings& s) { s.SetRepeatTimes(2); },
      [](TCounterSettings& s) { s.SetCopiesPerSerialNumber(3); },
      [](TCounterSettings& s) { s.SetUseDefaultStartNumber(false); },
  };
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    TCounterSettings changed(nullptr);
    changes[i](changed);
    EXPECT_FALSE(changed.IsSettingsDefaults()) << i;
  }

  TCounterSettings copy(nullptr);
  copy.SetRepeatTimes(4);
  // Assign overwrites the repeat count of 4 with the source's 1. A null source resets the settings
  // instead, which takes the start number from 100 back to 1.
  copy.Assign(&settings);
  EXPECT_EQ(copy.RepeatTimes(), 1);
  EXPECT_EQ(copy.StartNumber(), 100);
  EXPECT_EQ(copy.Scope(), csLabelsPerPage);
  EXPECT_TRUE(copy.ForCurrentDesignOnly());
  copy.Assign(nullptr);
  EXPECT_EQ(copy.StartNumber(), 1);
}

TEST_F(TemplateTest, DataEntrySettingsAndUserDefinedFields) {
  TLabelTemplate label;
  TPrintDataEntrySettings& entry = label.PrintDataEntrySettings();
  EXPECT_TRUE(entry.ShowPrintQuantityField());
  EXPECT_EQ(entry.FieldDisplayMode(), fdAllInLabel);
  EXPECT_EQ(entry.GetDefauldFieldValue(0), "");
  EXPECT_EQ(entry.GetDefauldFieldValue(-1), "");

  TUserDefinedFields& fields = entry.UserDefinedFields;
  TUserDefinedField* first = fields.AddField("Qty", "{[Count]} pcs");
  // Names that differ only in case may stand side by side. A lookup ignores case and returns the
  // entry added first, so even "QTY" finds "Qty".
  fields.AddField("QTY", "other");
  fields.AddField("Note", "#formula#plain note");
  EXPECT_EQ(fields.GetFieldByName("qty"), first);
  EXPECT_EQ(fields.GetFieldByName("QTY"), first);
  EXPECT_EQ(fields.GetFieldByName("Lot"), nullptr);

  TDataRec record;
  EXPECT_EQ(fields.GetDefaultValueByName("Lot", &record), "");
  // Without the formula layer the text comes back as written, its marker replaced.
  EXPECT_EQ(fields.GetDefaultValueByName("Note", &record), "plain note");
  auto services = std::make_unique<FakeServices>();
  // The raw pointer is taken before the move because `services` is null afterwards. It stays
  // usable as long as `objects` keeps these services.
  FakeServices* fake = services.get();
  objects.TemplateServices(std::move(services));
  EXPECT_EQ(fields.GetDefaultValueByName("qty", &record), "{[COUNT]} PCS");
  EXPECT_EQ(fake->lastText, "{[Count]} pcs");
  EXPECT_EQ(fake->lastRecord, &record);

  entry.SetFieldDisplayMode(fdUserDefined);
  entry.SetDefaultPrintQuantity("5");
  TLabelTemplate other;
  Record(other);
  other.PrintDataEntrySettings().Assign(entry);
  EXPECT_FALSE(reports.empty());
  EXPECT_EQ(other.PrintDataEntrySettings().DefaultPrintQuantity(), "5");
  EXPECT_EQ(other.PrintDataEntrySettings().FieldDisplayMode(), fdUserDefined);
  ASSERT_EQ(other.PrintDataEntrySettings().UserDefinedFields.Count(), 3);
  // The default value is copied as its unrendered text; had it gone through the fake services, it
  // would be in upper case.
  EXPECT_EQ(other.PrintDataEntrySettings().UserDefinedFields.First()->DefaultValue,
            "{[Count]} pcs");

  reports.clear();
  other.PrintDataEntrySettings().Clear();
  EXPECT_EQ(other.PrintDataEntrySettings().UserDefinedFields.Count(), 0);
  EXPECT_EQ(other.PrintDataEntrySettings().FieldDisplayMode(), fdAllInLabel);
  EXPECT_FALSE(reports.empty());
}

TEST_F(TemplateTest, RecordsMapping) {
  TLabelTemplate label;
  TRecordsMapping& mapping = label.RecordsMapping();
  EXPECT_EQ(mapping.Mode(), rmmDefault);
  EXPECT_EQ(mapping.Parts(), 2);
  Record(label);
  mapping.SetMode(rmmCustom);
  mapping.SetManualData("4=1\r\n1=2");
  // No update is open, so each of the two setters reports by itself.
  EXPECT_EQ(reports.size(), 2u);

  TLabelTemplate other;
  other.RecordsMapping().Assign(mapping);
  EXPECT_EQ(other.RecordsMapping().Mode(), rmmCustom);
  EXPECT_EQ(other.RecordsMapping().ManualData(), "4=1\r\n1=2");
  mapping.Clear();
  EXPECT_EQ(mapping.Mode(), rmmDefault);
  EXPECT_TRUE(mapping.ManualData().isEmpty());
}

}  // namespace
}  // namespace kp
