#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <utility>
#include <vector>

class QXmlStreamReader;

namespace zentora {

// A small element tree for the audiogram files; nodes refer to each other by index so that
// deep nesting costs no recursion, neither in building nor in freeing.
struct XmlElement {
    QString name; // local name, prefix removed
    std::vector<std::pair<QString, QString>> attributes;
    QString text;
    std::vector<int> children;
    int end = 0; // one past the last element of the subtree
};

class XmlElementTree {
public:
    // False with the reason (line and column) when the data is not well-formed XML.
    bool parse(const QByteArray& data, QString& error);

    const XmlElement& at(int index) const { return elements_[std::size_t(index)]; }
    int root() const { return 0; }
    int size() const { return int(elements_.size()); }

    std::vector<int> children(int parent, QStringView name) const;
    int firstChild(int parent, QStringView name) const;
    // Elements are stored in document order, and a subtree is a contiguous run after its root.
    int firstDescendant(int parent, QStringView name) const;
    std::vector<int> descendants(int parent, QStringView name) const;
    QString attribute(int element, QStringView name) const;
    // The trimmed text of the first child called `name`; empty when there is none.
    QString childText(int parent, QStringView name) const;

private:
    int addElement(const QXmlStreamReader& reader, int parent);

    std::vector<XmlElement> elements_;
};

} // namespace zentora
