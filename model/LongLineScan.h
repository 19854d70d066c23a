// What the drill-file reader takes from a line, and how it takes it from a
// line that comes in parts (the line reader hands out a line longer than its
// buffer that way) while holding only that.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum LetterIndex { kX, kY, kT, kC, kLetterCount };

// The letters of interest in either case, the comment marks and 'M' (the
// only letter the two header words start with).
enum ByteClass : uint8_t { kOrdinary, kComment, kLetterM, kLetterBase };

struct ByteClasses {
    uint8_t of[256];
    constexpr ByteClasses() : of()
    {
        of[uint8_t('%')] = of[uint8_t(';')] = kComment;
        of[uint8_t('M')] = kLetterM;
        const char letters[] = {'X', 'Y', 'T', 'C'};
        for (int k = 0; k < kLetterCount; ++k) {
            of[uint8_t(letters[k])] = uint8_t(kLetterBase + k);
            of[uint8_t(letters[k] - 'A' + 'a')] = uint8_t(kLetterBase + k);
        }
    }
};
constexpr ByteClasses kByteClasses;

// What the reader interprets of one line.
struct LineWords {
    bool header = false; // "METRIC" or "M48" stands before the first comment mark
    bool has[kLetterCount] = {};
    // For each letter that occurs before the first comment mark: text whose
    // number, read from its start, is that of the text after the letter's
    // first occurrence. At least kDecimalReadAhead readable bytes follow it.
    std::string_view after[kLetterCount];
};

// The number after a letter, taken a byte at a time. A short number keeps
// its bytes; a longer one is kept as a short text that ParseDecimal (or, for
// a tool number, ParseUnsigned32) reads to the same value: its significant
// digits up to a limit, whether any non-zero digit follows them, and its
// power of ten.
class CNumberText
{
public:
    // Bytes kept as they are; a number with more is rewritten.
    static const size_t kKeptBytes = 1024;
    // Significant digits kept of a rewritten decimal. A value halfway between
    // two doubles has at most 767, so a longer number rounds like its first
    // 800 digits followed by a 1 when any dropped digit is not 0.
    static const size_t kKeptDigits = 800;

    void Start(bool bDecimal);
    // Takes the next byte when it continues the number; false when it does
    // not (the byte is then not taken, and the number is complete).
    bool Add(char c);
    // The number's text, padded; valid until the next Start.
    std::string_view Text();

private:
    enum class Part { Space, Sign, Int, Point, Fraction, ExpMark, ExpSign, Exponent };

    void AddDigit(char c, bool bFraction);
    std::string RewrittenDecimal() const;
    std::string RewrittenUnsigned() const;

    bool m_bDecimal = true;
    Part m_part = Part::Space;
    std::string m_strBytes; // the bytes taken, while there are at most kKeptBytes
    size_t m_nBytes = 0;    // bytes taken in all
    bool m_bNegative = false;
    bool m_bMantissa = false; // a digit before the exponent
    std::string m_strDigits;  // significant digits, at most kKeptDigits
    bool m_bDroppedNonZero = false;
    int64_t m_nScale = 0;    // the value is 0.<digits> x 10^(m_nScale + exponent)
    int64_t m_nExponent = 0; // saturated
    bool m_bExponentNegative = false;
    std::string m_strText;
};

// Scans a line given in parts, in order.
class CLongLineScan
{
public:
    void Start();
    void Add(std::string_view part);
    // After the last part. Valid until the next Start.
    const LineWords& Finish();

private:
    void NoteHeaderWords(std::string_view text);

    bool m_bCut = false;   // a comment mark was seen: the rest is not read
    std::string m_strTail; // the last bytes before this part, for words across parts
    int m_nNumber = -1;    // letter whose number is being taken, -1 for none
    CNumberText m_numbers[kLetterCount];
    LineWords m_words;
};
