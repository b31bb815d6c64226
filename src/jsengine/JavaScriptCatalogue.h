// The function catalogue of the script designer for JavaScript: the listed functions of
// `kestrelpad` with their insert texts and scopes, then the class ListOfRecords.
#pragma once

#include <memory>
#include <vector>

namespace kp {

class TScriptTemplate;

// With addCaption also the class's insert text and description.
void FillJavaScriptCatalogue(std::vector<std::unique_ptr<TScriptTemplate>>& list, bool addCaption);

}  // namespace kp
