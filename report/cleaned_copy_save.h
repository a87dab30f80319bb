#pragma once

namespace Velmora::Engine {
class HtmlDocument;
}

namespace Velmora::Report {

class BrokenLinkWindow;

// "保存する": asks for the target file, cuts every listed tag out of the document's hmirror and
// writes the cleaned copy. True when the copy was written; false when the dialog was cancelled
// (nothing changed) or the file could not be written (the user is told why; the removals stay
// in hmirror and the window keeps its list and the chosen name).
bool saveCleanedCopyFromList(BrokenLinkWindow &window, Engine::HtmlDocument &document);

} // namespace Velmora::Report
