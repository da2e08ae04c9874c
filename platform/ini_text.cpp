// SPDX-License-Identifier: MIT
// The reading follows QSettings of Qt 6.4 step by step (its entries, unescaping and names), so
// that both read the same values from any file; the writing is the form QSettings writes.
#include "platform/ini_text.h"

#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cstring>
#include <string_view>
#include <utility>

namespace quintaro {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One entry as QSettings reads it: blanks and ';' comments before it are skipped; a quote or a
// backslash carries it over a line end; an unquoted line end or ';' ends it.
struct Entry {
  qsizetype start = 0, end = 0, equals = -1;
  bool inQuotes = false;
  char pending = 0;  // the data ends in an escape: '\\' right after the backslash, else the
                     // line end it escaped, which would take the other one of a pair
};

bool NextEntry(QByteArrayView d, qsizetype pos, Entry& e) {
  const qsizetype n = d.size();
  e = Entry{};
  qsizetype s = pos;
  while (s < n && IsBlank(d[s])) ++s;
  qsizetype i = s;
  bool stop = false;
  while (i < n && !stop) {
    const char c = d[i++];
    if (c == '=') {
      if (!e.inQuotes && e.equals < 0) e.equals = i - 1;
    } else if (IsLineEnd(c)) {
      stop = !e.inQuotes;  // (blanks were skipped: a line end is never the entry's first byte)
    } else if (c == '\\') {
      // The escaped byte is skipped; after an escaped line end, the other one of a pair too.
      // At the end of the data a line end added next would be taken into the escape.
      const bool atEnd = i == n;
      const char c1 = atEnd ? '\\' : d[i++];
      if (i < n && IsLineEnd(c1) && IsLineEnd(d[i]) && d[i] != c1) ++i;
      e.pending = atEnd || (i == n && IsLineEnd(c1)) ? c1 : 0;
    } else if (c == '"') {
      e.inQuotes = !e.inQuotes;
    } else if (c == ';') {
      if (i == s + 1) {
        while (i < n && !IsLineEnd(d[i])) ++i;
        while (i < n && IsBlank(d[i])) ++i;
        s = i;
      } else if (!e.inQuotes) {
        stop = true;
      }
    }
  }
  if (stop) --i;
  e.start = s;
  e.end = i;
  return i > s;
}

// A group or key name: '\' stands for '/', %XX and %UXXXX for one UTF-16 unit.
QString UnescapedKey(QByteArrayView key) {
  const QString d = QString::fromUtf8(key);
  QString r;
  for (qsizetype i = 0; i < d.size();) {
    if (d[i] != u'%' || i == d.size() - 1) {
      r += d[i] == u'\\' ? QChar(u'/') : d[i];
      ++i;
      continue;
    }
    const qsizetype digits = d[i + 1] == u'U' ? 4 : 2, first = i + 1 + (digits == 4);
    bool ok = false;
    const ushort code =
        first + digits > d.size() ? 0 : QStringView(d).sliced(first, digits).toUShort(&ok, 16);
    r += ok ? QChar(code) : QChar(u'%');  // a '%' that starts no code stands for itself
    i = ok ? first + digits : i + 1;
  }
  return r;
}

QByteArray EscapedKey(QStringView key) {
  QByteArray r;
  for (const QChar qc : key) {
    const char16_t c = qc.unicode();
    if (c == u'/') r += '\\';
    else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
             c == u'_' || c == u'-' || c == u'.')
      r += char(c);
    else
      r += (c <= 0xFF ? "%" : "%U") + QByteArray::number(c, 16).toUpper().rightJustified(
                                          c <= 0xFF ? 2 : 4, '0');
  }
  return r;
}

QString SectionOf(QByteArrayView header) {
  const qsizetype close = header.indexOf(']');
  const QByteArrayView name = header.first(close < 0 ? header.size() : close).sliced(1).trimmed();
  if (name.compare("general", Qt::CaseInsensitive) == 0) return {};
  if (name.compare("%general", Qt::CaseInsensitive) == 0)
    return QString::fromLatin1(name.sliced(1)) + u'/';
  return UnescapedKey(name) + u'/';
}

// A value's text: quotes, escapes and, outside quotes, commas that make it a list. One UTF-8
// decoder runs through the whole value, as in QSettings.
bool UnescapedValue(QByteArrayView v, QString& text, QStringList& list) {
  static constexpr char kEscapes[] = "a\ab\bf\fn\nr\rt\tv\v\"\"\?\?''\\\\";
  QStringDecoder utf8(QStringDecoder::Utf8);
  const qsizetype n = v.size();
  qsizetype i = 0, chopFrom = 0;
  bool isList = false, inQuotes = false, quoted = false, chop = true;
  const auto skipBlanks = [&] {
    while (i < n && (v[i] == ' ' || v[i] == '\t')) ++i;
    chopFrom = text.size();
  };
  const auto chopBlanks = [&] {  // trailing blanks of unquoted text, not those of escapes
    while (text.size() > chopFrom && (text.back() == u' ' || text.back() == u'\t')) text.chop(1);
  };
  skipBlanks();
  while (i < n) {
    const char c = v[i];
    if (c == '\\') {
      if (++i >= n) { chop = false; break; }
      const char e = v[i++];
      const char* known = e ? std::strchr(kEscapes, e) : nullptr;
      const int base = e == 'x' && i < n && HexValue(v[i]) >= 0 ? 16 : e >= '0' && e <= '7' ? 8 : 0;
      if (known && (known - kEscapes) % 2 == 0) {
        text += QLatin1Char(known[1]);
      } else if (base) {
        char16_t code = base == 8 ? char16_t(e - '0') : 0;
        for (int digit; i < n && (digit = HexValue(v[i])) >= 0 && digit < base; ++i)
          code = char16_t(code * base + digit);
        text += QChar(code);
        if (i >= n) { chop = false; break; }
      } else {
        if (e == 'x' && i >= n) { chop = false; break; }
        if (IsLineEnd(e) && i < n && IsLineEnd(v[i]) && v[i] != e) ++i;
      }
      chopFrom = text.size();
    } else if (c == '"') {
      ++i;
      quoted = true;
      inQuotes = !inQuotes;
      if (!inQuotes) skipBlanks();
    } else if (c == ',' && !inQuotes) {
      if (!quoted) chopBlanks();
      isList = true;
      list.append(std::exchange(text, QString()));
      quoted = false;
      ++i;
      skipBlanks();
    } else {
      qsizetype j = i + 1;
      // (Runs end at every comma, quoted or not: the decoder does not take an invalid sequence
      // cut by a comma as it takes the whole.)
      while (j < n && v[j] != '\\' && v[j] != '"' && v[j] != ',') ++j;
      text += utf8(v.sliced(i, j - i));
      i = j;
    }
  }
  if (chop && !quoted) chopBlanks();
  if (isList) list.append(text);
  return isList;
}

// What QSettings makes of a value's text as a string: "@@" stands for "@", "@String(...)" for
// its contents; "@Variant(...)", "@ByteArray(...)" and the like stay the text they are.
QString Plain(const QString& s) {
  if (s.startsWith(u"@String(") && s.endsWith(u')')) return s.sliced(8).chopped(1);
  return s.startsWith(u"@@") ? s.sliced(1) : s;
}

QByteArray EscapedValue(QStringView value) {
  QString s = value.toString();
  if (s.contains(QChar::Null)) s = QStringLiteral("@String(") + s + u')';  // QSettings' way
  else if (s.startsWith(u'@')) s.prepend(u'@');
  QStringEncoder utf8(QStringEncoder::Utf8);
  QByteArray r;
  bool quote = false, hexNext = false;
  for (const QChar qc : s) {
    const char16_t c = qc.unicode();
    quote = quote || c == u';' || c == u',' || c == u'=';
    if (hexNext && c < 0x80 && HexValue(char(c)) >= 0) {
      r += "\\x" + QByteArray::number(c, 16);
      continue;
    }
    constexpr std::string_view kControls("\0\a\b\f\n\r\t\v", 8), kLetters = "0abfnrtv";
    const std::size_t named = c < 0x20 ? kControls.find(char(c)) : std::string_view::npos;
    hexNext = c == 0;  // "\0" would take the digits after it into its code
    if (named != std::string_view::npos) {
      r += '\\';
      r += kLetters[named];
    } else if (c == u'"' || c == u'\\') {
      r += '\\';
      r += char(c);
    } else if (c < 0x20 || c == 0xFEFF) {  // (the reader's decoder drops a first U+FEFF)
      r += "\\x" + QByteArray::number(c, 16);
      hexNext = true;
    } else {
      r += utf8(QStringView(&qc, 1));
    }
  }
  if (quote || r.startsWith(' ') || r.endsWith(' ')) r = '"' + r + '"';
  return r;
}

}  // namespace

IniText IniText::Parse(QByteArrayView d) {
  IniText t;
  const qsizetype n = d.size();
  if (const qsizetype at = d.indexOf('\n'), cr = d.indexOf('\r'); at >= 0 || cr >= 0)
    t.m_lineEnd = cr >= 0 && (at < 0 || cr < at) ? (at == cr + 1 ? "\r\n" : "\r") : "\n";
  QString section;
  qsizetype pos = d.startsWith("\xef\xbb\xbf") ? 3 : 0, kept = 0;
  const auto keep = [&](qsizetype to) {
    if (to > kept) t.m_lines.emplace_back(d.sliced(kept, to - kept).toByteArray(), section);
    kept = to;
  };
  Entry e, last;
  while (NextEntry(d, pos, e)) {
    last = e;
    pos = e.end;
    const QByteArrayView text = d.sliced(e.start, e.end - e.start);
    const bool header = text.startsWith('[');
    if (!header && e.equals < 0) continue;
    qsizetype from = e.start, to = e.end;
    while (from > kept && (d[from - 1] == ' ' || d[from - 1] == '\t')) --from;
    while (to < n && !IsLineEnd(d[to])) ++to;
    if (to < n) to += d.sliced(to).startsWith("\r\n") ? 2 : 1;
    keep(from);
    if (header) section = SectionOf(text);
    Line line(d.sliced(from, to - from).toByteArray(), section);
    line.header = header;
    if (!header) {
      line.key = section + UnescapedKey(text.first(e.equals - e.start).trimmed());
      line.valueFrom = e.equals + 1 - from;
      line.valueTo = e.end - from;
    }
    t.m_lines.push_back(std::move(line));
    kept = to;
  }
  keep(n);
  if (!t.m_lines.empty()) {
    QByteArray& closing = t.m_lines.back().closing;
    // An open quote is closed and an open escape given a line end it takes without a trace;
    // outside quotes a line end it takes is followed by one more.
    if (last.end == n && last.inQuotes) closing += last.pending == '\\' ? "\n\"" : "\"";
    else if (last.end == n && last.pending) closing += t.m_lineEnd;
    if (!closing.isEmpty() || !IsLineEnd(d.back())) closing += t.m_lineEnd;
  }
  return t;
}

QString IniText::Prefix(QStringView group) {
  return group == u"General" ? QString() : group.toString() + u'/';
}

// QSettings takes the groups in the order of their names, each with its keys in file order,
// and the last value it meets for a key counts.
qsizetype IniText::Find(const QString& fullKey) const {
  qsizetype found = -1;
  for (qsizetype i = 0; i < qsizetype(m_lines.size()); ++i) {
    const Line& line = m_lines[i];
    if (line.valueFrom >= 0 && line.key == fullKey &&
        (found < 0 || !(line.section < m_lines[found].section)))
      found = i;
  }
  return found;
}

std::optional<QString> IniText::Value(QStringView group, QStringView key) const {
  const qsizetype at = Find(Prefix(group) + key.toString());
  if (at < 0) return std::nullopt;
  const Line& line = m_lines[at];
  QString text;
  QStringList list;
  const QByteArrayView bytes(line.bytes);
  if (!UnescapedValue(bytes.sliced(line.valueFrom, line.valueTo - line.valueFrom), text, list))
    return Plain(text);
  for (QString& item : list) item = Plain(item);
  return list.join(u", ");
}

IniText::Line IniText::KeyLine(const QString& section, QStringView key, QStringView value) {
  Line line(EscapedKey(key) + '=', section);
  line.key = section + key.toString();
  line.valueFrom = line.bytes.size();
  line.bytes += EscapedValue(value);
  line.valueTo = line.bytes.size();
  return line;
}

void IniText::InsertAfter(qsizetype at, Line line) {
  if (at >= 0) m_lines[at].bytes += std::exchange(m_lines[at].closing, QByteArray());
  line.bytes += m_lineEnd;
  m_lines.insert(m_lines.begin() + (at + 1), std::move(line));
}

void IniText::SetValue(QStringView group, QStringView key, QStringView value) {
  const QString section = Prefix(group), fullKey = section + key.toString();
  if (const qsizetype at = Find(fullKey); at >= 0) {
    Line& old = m_lines[at];
    // The line end after the entry stays (a comment after it goes with the old value).
    const QByteArray tail = old.bytes.sliced(old.valueTo);
    const QByteArray end = tail.endsWith("\r\n") ? tail.right(2)
                           : tail.endsWith('\n') || tail.endsWith('\r') ? tail.right(1)
                                                                        : QByteArray();
    Line line = KeyLine(old.section, QStringView(fullKey).sliced(old.section.size()), value);
    line.bytes += end;
    line.closing = end.isEmpty() ? m_lineEnd : QByteArray();
    old = std::move(line);
    return;
  }
  qsizetype at = -1;
  for (qsizetype i = 0; i < qsizetype(m_lines.size()); ++i)
    if (m_lines[i].section == section && (m_lines[i].header || m_lines[i].valueFrom >= 0)) at = i;
  if (at < 0) {
    const QByteArray name = EscapedKey(group);
    Line header("[General]", section);
    header.header = true;
    if (!section.isEmpty())
      header.bytes = (name.compare("general", Qt::CaseInsensitive) == 0 ? "[%" : "[") + name + ']';
    at = qsizetype(m_lines.size());
    InsertAfter(at - 1, std::move(header));
  }
  InsertAfter(at, KeyLine(section, key, value));
}

void IniText::RemoveGroup(QStringView group) {
  const QString section = Prefix(group);
  std::erase_if(m_lines, [&](const Line& line) {
    return section.isEmpty() ? line.section.isEmpty()
                             : line.section.startsWith(section) ||
                                   (line.valueFrom >= 0 && line.key.startsWith(section));
  });
}

QStringList IniText::Keys(QStringView group) const {
  const QString section = Prefix(group);
  QStringList keys;
  QSet<QString> seen;
  for (const Line& line : m_lines) {
    if (line.valueFrom < 0 || !line.key.startsWith(section)) continue;
    const QString key = line.key.sliced(section.size());
    if (!key.isEmpty() && !key.contains(u'/') && !seen.contains(key)) keys.append(*seen.insert(key));
  }
  return keys;
}

QByteArray IniText::Serialize() const {
  QByteArray all;
  for (const Line& line : m_lines) all += line.bytes;
  return all;
}

}  // namespace quintaro
