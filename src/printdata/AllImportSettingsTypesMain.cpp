#include "printdata/AllImportSettingsTypesMain.h"

#include "foundation/LangConst.h"
#include "printdata/PrintDataContext.h"

#include <initializer_list>

namespace kp {

namespace {

enum TKindFlag : unsigned {
  kfDB = 1,
  kfPassword = 2,
  kfHeadersRow = 4,
  kfScript = 8,
  kfPDF = 16,
};

struct TKindRow {
  const char* captionKey;
  const char* extensions;
  unsigned flags;
  const char* jsonName;
  const char* olderJSONName;
};

// In display order.
const TKindRow kKinds[] = {
    {"cMsg415", "*.xlsx;*.xlsm;*.xlsb;*.xls;*.ods", kfHeadersRow, "office", "Office"},
    {"cMsg548", "", kfPassword | kfHeadersRow, "googleSheet", "GoogleSpreadsheet"},
    {"cMsg416", "*.csv;*.txt", kfHeadersRow, "csv", "CSV"},
    {"cMsg418", "*.sqlite;*.sqlite3;*.db;*.db3;*.fossil", kfDB, "sqlite", "SQLite"},
    {"cMsg419", "*.accdb;*.mdb", kfDB | kfPassword, "access", "Access"},
    {"cMsg420", "", kfDB, "odbc", "ODBC"},
    {"cMsg417", "", kfHeadersRow, "clipboard", "Clipboard"},
    {"cMsg409", "", kfPassword, "eposNow", "EposNow"},
    {"cMsg421", "*.json", 0, "json", "QXJSON"},
    {"cMsg734", "*.xml", 0, "xml", ""},
    {"cMsg740", "*.xml", 0, "loftwareXML", ""},
    {"cMsg158", "*.pdf", kfPDF, "pdf", "PDF"},
    {"cMsg173", "", kfScript | kfPassword, "script", "PascalScript"},
};

struct TSubField {
  const char* name;
  TFieldDataType type;
};

TImportSettingsTypeField* AddField(std::vector<std::unique_ptr<TImportSettingsTypeField>>& list,
                                   const char* name, TFieldDataType type, const char* urlPath) {
  auto field = std::make_unique<TImportSettingsTypeField>();
  field->Name = QString::fromLatin1(name);
  field->ParamType = type;
  field->UrlPath = QString::fromLatin1(urlPath);
  list.push_back(std::move(field));
  return list.back().get();
}

void AddSubFields(TImportSettingsTypeField& parent, std::initializer_list<TSubField> fields) {
  for (const TSubField& sub : fields) AddField(parent.Fields, sub.name, sub.type, "");
}

// The product values of the shop's web service, then the objects looked up by their ids.
void BuildEposNowFields(TImportSettingsType& kind) {
  auto& list = kind.Fields;
  const TSubField products[] = {
      {"Id", ptInteger},
      {"Name", ptString},
      {"Description", ptString},
      {"CostPrice", ptFloat},
      {"IsCostPriceIncTax", ptBoolean},
      {"SalePrice", ptFloat},
      {"IsSalePriceIncTax", ptBoolean},
      {"EatOutPrice", ptFloat},
      {"IsEatOutPriceIncTax", ptBoolean},
      {"CategoryId", ptInteger},
      {"Barcode", ptString},
      {"SalePriceTaxGroupId", ptInteger},
      {"EatOutPriceTaxGroupId", ptInteger},
      {"CostPriceTaxGroupId", ptInteger},
      {"BrandId", ptInteger},
      {"SupplierId", ptInteger},
      {"PopupNoteId", ptInteger},
      {"UnitOfSale", ptInteger},
      {"VolumeOfSale", ptInteger},
      {"VariantGroupId", ptInteger},
      {"MultipleChoiceNoteId", ptInteger},
      {"Size", ptString},
      {"Sku", ptString},
      {"SellOnWeb", ptBoolean},
      {"SellOnTill", ptBoolean},
      {"OrderCode", ptString},
      {"SortPosition", ptInteger},
      {"RrPrice", ptFloat},
      {"ProductType", ptInteger},
      {"TareWeight", ptInteger},
      {"ArticleCode", ptString},
      {"IsTaxExemptable", ptBoolean},
      {"ReferenceCode", ptString},
      {"IsVariablePrice", ptBoolean},
      {"ColourId", ptInteger},
  };
  for (const TSubField& product : products) AddField(list, product.name, product.type, "product");

  AddSubFields(*AddField(list, "MeasurementDetails", ptJSONObject, "product"),
               {{"SalePriceMeasurementSchemeItemId", ptInteger},
                {"SalePriceMeasurementUnitVolume", ptInteger},
                {"SalePriceFactor", ptInteger},
                {"SalePriceUnit", ptString},
                {"CostPriceMeasurementSchemeItemId", ptInteger},
                {"CostPriceMeasurementUnitVolume", ptInteger},
                {"CostPriceFactor", ptInteger},
                {"CostPriceUnit", ptString}});
  AddSubFields(*AddField(list, "Supplier", ptJSONObject, "product"), {{"Id", ptInteger},
                                                                      {"Name", ptString},
                                                                      {"Description", ptString},
                                                                      {"AddressLine1", ptString},
                                                                      {"AddressLine2", ptString},
                                                                      {"Town", ptString},
                                                                      {"County", ptString},
                                                                      {"PostCode", ptString},
                                                                      {"ContactNumber", ptString},
                                                                      {"ContactNumber2", ptString},
                                                                      {"EmailAddress", ptString},
                                                                      {"Type", ptString},
                                                                      {"ReferenceCode", ptString}});
  AddSubFields(*AddField(list, "ProductTags", ptJSONArray, "product"),
               {{"Id", ptInteger}, {"Name", ptString}});
  AddSubFields(*AddField(list, "ProductUdfs", ptJSONArray, "product"),
               {{"Id", ptInteger}, {"Name", ptString}, {"Value", ptString}});

  const auto findTopLevel = [&list](const char* name) -> const TImportSettingsTypeField* {
    for (const auto& field : list)
      if (field->Name == QLatin1String(name)) return field.get();
    return nullptr;
  };
  struct TLookedUp {
    const char* name;
    const char* urlPath;
    const char* parent;
    const char* third;
  };
  const TLookedUp lookedUp[] = {
      {"Category", "category", "CategoryId", "Description"},
      {"Brand", "brand", "BrandId", "Description"},
      {"Colour", "colour", "ColourId", "Code"},
      {"PopupNote", "popupnote", "PopupNoteId", "Note"},
  };
  for (const TLookedUp& object : lookedUp) {
    TImportSettingsTypeField* field = AddField(list, object.name, ptJSONObject, object.urlPath);
    field->IsObjectWithoutName = true;
    field->ParentField = findTopLevel(object.parent);
    AddSubFields(*field, {{"Id", ptInteger}, {"Name", ptString}, {object.third, ptString}});
  }
}

}  // namespace

TAllImportSettingsTypesMain::TAllImportSettingsTypesMain() {
  for (const TKindRow& row : kKinds) {
    auto kind = std::make_unique<TImportSettingsType>();
    kind->Caption = GetLangConst(QString::fromLatin1(row.captionKey));
    kind->Extensions = QString::fromLatin1(row.extensions);
    kind->IsDB = (row.flags & kfDB) != 0;
    kind->IsCanPassword = (row.flags & kfPassword) != 0;
    kind->IsCanHaveHeadersRow = (row.flags & kfHeadersRow) != 0;
    kind->IsScript = (row.flags & kfScript) != 0;
    kind->IsPDF = (row.flags & kfPDF) != 0;
    kind->JSONName = QString::fromLatin1(row.jsonName);
    kind->OlderJSONName = QString::fromLatin1(row.olderJSONName);
    Items.push_back(std::move(kind));
  }
  const auto at = [this](int i) { return Items[static_cast<size_t>(i)].get(); };
  edtOffice = at(0);
  edtGoogleSheet = at(1);
  edtCSV = at(2);
  edtSQLite = at(3);
  edtAccess = at(4);
  edtODBC = at(5);
  edtClipboard = at(6);
  edtEposNow = at(7);
  edtJSON = at(8);
  edtXML = at(9);
  edtLoftwareXML = at(10);
  edtPDF = at(11);
  edtScript = at(12);
  BuildEposNowFields(*at(7));
}

TAllImportSettingsTypesMain* AllImportSettingsTypesMain() {
  return PrintDataContext().ImportSettingsTypes;
}

}  // namespace kp
