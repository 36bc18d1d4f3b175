/*
 * Builds a flat, document-ordered vector of elements from a byte array with QXmlStreamReader,
 * using a stack of open indices so each start tag is appended and linked to its parent, and each
 * end tag records where its subtree stops. Queries then walk a parent's children list, or the
 * contiguous index run from parent+1 up to its end for descendants. Indices index the vector
 * directly, so they must come from this tree after parse has succeeded.
 */
#include "core/audiometry/xml_element_tree.h"

#include <QXmlStreamReader>

namespace zentora {

namespace {

// Keeps the text after the last colon, so "a:b:c" gives "c"; a name without a colon is returned
// whole.
QString localName(QStringView qualified) {
    const qsizetype colon = qualified.lastIndexOf(u':');
    return (colon < 0 ? qualified : qualified.mid(colon + 1)).toString();
}

} // namespace

bool XmlElementTree::parse(const QByteArray& data, QString& error) {
    elements_.clear();
    QXmlStreamReader reader(data);
    // Prefixes are dropped rather than resolved: exports use undeclared or rewritten ones.
    reader.setNamespaceProcessing(false);
    // Indices of elements not yet closed; the back is the innermost one and becomes the parent of
    // the next start tag, and an empty stack gives -1 for a top-level element.
    std::vector<int> open;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            open.push_back(addElement(reader, open.empty() ? -1 : open.back()));
            break;
        case QXmlStreamReader::EndElement:
            if (!open.empty()) {
                // Everything appended since this element opened belongs to its subtree: a root at
                // 0 with children 1 and 2 closes with end 3.
                elements_[std::size_t(open.back())].end = int(elements_.size());
                open.pop_back();
            }
            break;
        case QXmlStreamReader::Characters:
            if (!open.empty())
                elements_[std::size_t(open.back())].text += reader.text();
            break;
        default:
            break;
        }
    }
    // Elements read before the error stay in the vector.
    if (reader.hasError()) {
        error = QStringLiteral("not well-formed XML (line %1, column %2): %3")
                    .arg(reader.lineNumber())
                    .arg(reader.columnNumber())
                    .arg(reader.errorString());
        return false;
    }
    if (elements_.empty()) {
        error = QStringLiteral("the file holds no XML element");
        return false;
    }
    return true;
}

std::vector<int> XmlElementTree::children(int parent, QStringView name) const {
    std::vector<int> found;
    for (int child : at(parent).children) {
        if (at(child).name == name)
            found.push_back(child);
    }
    return found;
}

int XmlElementTree::firstChild(int parent, QStringView name) const {
    for (int child : at(parent).children) {
        if (at(child).name == name)
            return child;
    }
    return -1;
}

int XmlElementTree::firstDescendant(int parent, QStringView name) const {
    const int end = at(parent).end;
    // The first match in document order, which may be nested deeper than a later direct child.
    for (int i = parent + 1; i < end; ++i) {
        if (at(i).name == name)
            return i;
    }
    return -1;
}

std::vector<int> XmlElementTree::descendants(int parent, QStringView name) const {
    std::vector<int> found;
    const int end = at(parent).end;
    for (int i = parent + 1; i < end; ++i) {
        if (at(i).name == name)
            found.push_back(i);
    }
    return found;
}

QString XmlElementTree::attribute(int element, QStringView name) const {
    // The first attribute with that local name wins; an absent attribute and an empty value both
    // give an empty string.
    for (const auto& [key, value] : at(element).attributes) {
        if (key == name)
            return value;
    }
    return {};
}

QString XmlElementTree::childText(int parent, QStringView name) const {
    const int child = firstChild(parent, name);
    return child < 0 ? QString() : at(child).text.trimmed();
}

int XmlElementTree::addElement(const QXmlStreamReader& reader, int parent) {
    XmlElement element;
    element.name = localName(reader.qualifiedName());
    for (const QXmlStreamAttribute& attribute : reader.attributes())
        element.attributes.emplace_back(localName(attribute.qualifiedName()),
                                        attribute.value().toString());
    const int index = int(elements_.size());
    elements_.push_back(std::move(element));
    // A top-level element is no one's child; root() assumes it sits at index 0.
    if (parent >= 0)
        elements_[std::size_t(parent)].children.push_back(index);
    return index;
}

} // namespace zentora
