// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QApplication>
#include <QRegularExpression>
#include <QTranslator>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bench/SyntheticCurve.h"
#include "fit/BinFile.h"
#include "fit/Deconvolution.h"
#include "fit/KineticModel.h"
#include "fit/MeasuredCurve.h"
#include "fit/Methods.h"
#include "fit/TmTstop.h"
#include "tests/fit/BinBytes.h"
#include "ui/analyzer/FitSentences.h"

using namespace tsc;

namespace {

// A text curve's lines: "T,I" then one line per reading.
std::string Lines(const std::vector<std::pair<double, double>>& readings, const std::string& header = "T,I")
{
    std::string text = header + "\n";
    for (const auto& [T, I] : readings)
        text += std::to_string(T) + "," + std::to_string(I) + "\n";
    return text;
}

std::vector<std::pair<double, double>> Ramp(double from, double to, double step)
{
    std::vector<std::pair<double, double>> readings;
    for (double T = from; T <= to + 1e-9; T += step)
        readings.emplace_back(T, 100 + T);
    return readings;
}

// The notes and warnings the readers and the fit write, each made by the
// code that writes it, so that a sentence reworded there and not here shows.
std::vector<std::string> SentencesAsWritten()
{
    std::vector<std::string> sentences;
    const auto notesOf = [&](const std::string& text) {
        const TMeasuredCurve curve = ReadMeasuredCurve(text);
        EXPECT_FALSE(curve.notes.empty()) << "no note on: " << text.substr(0, 60);
        sentences.insert(sentences.end(), curve.notes.begin(), curve.notes.end());
    };
    std::vector<std::pair<double, double>> repeated = Ramp(300, 400, 1);
    repeated.emplace_back(400, 7); // a second reading at the last temperature
    std::sort(repeated.begin(), repeated.end());
    notesOf(Lines(repeated));
    std::vector<std::pair<double, double>> jitter = Ramp(300, 400, 1);
    std::swap(jitter[10], jitter[11]);
    notesOf(Lines(jitter));
    std::vector<std::pair<double, double>> hold = Ramp(300, 400, 1);
    hold.insert(hold.end(), 40, {400, 50});
    notesOf(Lines(hold));
    std::vector<std::pair<double, double>> cooling = Ramp(300, 400, 1);
    for (double T = 390; T > 350; T -= 2)
        cooling.emplace_back(T, 1);
    notesOf(Lines(cooling));
    notesOf(Lines(Ramp(30, 130, 1), "Temperature (degC),counts"));
    notesOf(Lines(Ramp(300, 400, 1), "signal,temperature"));
    notesOf(Lines(Ramp(300, 500, 0.02)));

    const auto recordNotes = [&](const std::string& bytes) {
        const std::size_t before = sentences.size();
        for (const TCurveRecord& r : ReadBinFile(bytes).records)
            sentences.insert(sentences.end(), r.Curve().notes.begin(), r.Curve().notes.end());
        EXPECT_GT(sentences.size(), before) << "no note on a record";
    };
    TBinRecordBytes empty;
    recordNotes(BinRecord(empty));
    TBinRecordBytes flat;
    flat.counts = {1, 2, 3};
    flat.low = flat.high = 220;
    flat.rate = 0;
    recordNotes(BinRecord(flat));
    TBinRecordBytes tl;
    tl.counts = {1, 2, 3, 4, 5, 6};
    recordNotes(BinRecord(tl) + BinRecord(tl)); // the same measurement twice
    recordNotes(BinRecord(tl).substr(0, BinRecord(tl).size() - 8));

    TFitPeak wide, narrow;
    wide.Tm = narrow.Tm = 400;
    wide.Et = 0.05;
    narrow.Et = 20;
    sentences.push_back(Implausibility(wide));
    sentences.push_back(Implausibility(narrow));

    // Why Bucci and Fieschi's method draws no line, on a peak at 350 K read
    // every kelvin.
    std::vector<double> T, I;
    for (double t = 300; t <= 400; ++t) {
        T.push_back(t);
        I.push_back(std::exp(-std::pow((t - 350) / 10, 2)));
    }
    const std::vector<double> sigma(T.size(), 1e-4), noisy(T.size(), 0.3);
    const std::vector<double> shortT(T.begin(), T.begin() + 53), shortI(I.begin(), I.begin() + 53);
    const std::vector<double> zero(T.size(), 0.0);
    const std::vector<std::string> refusals = {
        BucciFieschi(T, I, sigma, 0).refused,
        BucciFieschi(T, I, sigma, 1, TTemperatureSpan{340, 330}).refused,
        BucciFieschi(T, I, sigma, 1, TTemperatureSpan{500, 600}).refused,
        BucciFieschi({300, 301}, {1, 2}, {0.1, 0.1}, 1).refused,
        BucciFieschi(T, zero, sigma, 1).refused,
        BucciFieschi(shortT, shortI, std::vector<double>(shortT.size(), 1e-4), 1).refused,
        BucciFieschi(T, I, sigma, 1, TTemperatureSpan{350, 351}).refused,
        BucciFieschi(T, I, noisy, 1).refused,
    };
    // Why the Tm-Tstop series has no verdict.
    TMeasuredCurve glow, dark;
    glow.T = dark.T = T;
    glow.I = I;
    dark.I.assign(T.size(), 1.0);
    const std::vector<std::string> series = {
        AnalyseTmTstop({{300, glow}, {330, glow}}).refused,
        AnalyseTmTstop({{300, glow}, {0, glow}, {330, glow}}).refused,
        AnalyseTmTstop({{300, glow}, {330, glow}, {300, glow}}).refused,
        AnalyseTmTstop({{300, glow}, {330, dark}, {360, dark}}).refused,
    };
    for (const std::vector<std::string>* said : {&refusals, &series})
        for (const std::string& why : *said) {
            EXPECT_FALSE(why.empty()) << "a method answered where it should refuse";
            sentences.push_back(why);
        }
    return sentences;
}

// The English words a Japanese sentence may keep: the format's field names,
// the criterion's and the quantities' symbols.
const QStringList kKeptWords = {"BIC",  "LOW",    "HIGH",        "RATE",   "Curve",       "kTm",
                                "degC", "counts", "Temperature", "signal", "temperature", "Tstop"};

void ExpectJapanese(const QString& japanese, const std::string& english)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
    static const QRegularExpression number(QStringLiteral("[0-9]+(\\.[0-9]+)?(e[-+]?[0-9]+)?"));
    for (auto words = word.globalMatch(japanese); words.hasNext();) {
        const QString w = words.next().captured();
        EXPECT_TRUE(kKeptWords.contains(w))
            << w.toStdString() << " left in: " << japanese.toStdString() << "\n  from " << english;
    }
    for (auto numbers = number.globalMatch(QString::fromStdString(english)); numbers.hasNext();) {
        const QString n = numbers.next().captured();
        EXPECT_TRUE(japanese.contains(n)) << n.toStdString() << " lost from: " << english;
    }
}

} // namespace

// In a Japanese window every sentence the readers and the fit write reads
// in Japanese and keeps its numbers.
TEST(FitSentences, EverySentenceWrittenReadsInJapanese)
{
    for (const std::string& english : SentencesAsWritten())
        ExpectJapanese(FitSentence(english), english);
}

// The count's line with what it left out or added, from a real automatic
// fit and as the fit writes its other endings.
TEST(FitSentences, TheCountsLineReadsInJapanese)
{
    const std::vector<double> T = EvenTemperatures(250, 460, 1);
    const std::vector<double> I = PeaksCurrent({{1, 330, 0.77, 1}, {0.7, 390, 1.0, 1}}, {250, 1, 1}, T);
    TMeasuredCurve curve;
    curve.T = T;
    curve.I = I;
    const TDeconvolution fit = Deconvolve(curve, {});
    ASSERT_FALSE(fit.countDecision.empty());
    const std::vector<std::string> lines = {
        fit.countDecision,
        "1 peak (general order): BIC against the error model not fitted with 0, 12.5 with 1, 3.5 with 2: one more "
        "lowers it, but these describe the curve within the error model; a component near 412 K left out: its energy "
        "was not determined (Et 0.41 +- 0.17 eV)",
        "13 peaks (first order, background): BIC against the error model 5.5 with 12, 4.5 with 13, not fitted with 14: "
        "stopped at the limit, not by the criterion; with 15 the curve is described to its readings' own noise: the "
        "model's inexactness does not show",
        "2 peaks (first order): BIC against the error model 3987.1 with 1, 33.1 with 2, not fitted with 3: one more "
        "cannot lower it, its parameters' penalty alone being above this chi-square",
    };
    // A model the automatic kinetics preferred at the chosen count: a peak of
    // one trap and one recombination centre.
    TMeasuredCurve otor;
    for (double t = 300; t <= 500; t += 1)
        otor.T.push_back(t);
    otor.I.assign(otor.T.size(), 0.0);
    TEscapeCache cache;
    OneTrapOneCentre().AddRatePeak(1.0, std::log(1e12), 0.3, 1e4, 1, otor.T, cache, otor.I.data());
    TDeconvolutionOptions automatic;
    automatic.kinetics = nullptr;
    const std::string otorLine = Deconvolve(otor, automatic).countDecision;
    ASSERT_NE(otorLine.find("describes the curve better"), std::string::npos) << otorLine;
    const auto caption = [](const TKineticModel&) { return QString::fromUtf8("1 トラップ 1 再結合中心"); };
    for (const std::string& english : lines)
        ExpectJapanese(CountDecisionText(english, caption), english);
    ExpectJapanese(CountDecisionText(otorLine, caption), otorLine);
}

// A sentence not known stays as it is, not lost; an English window shows
// every sentence as the fit wrote it.
TEST(FitSentences, UnknownSentencesAndEnglishWindowsKeepTheWords)
{
    EXPECT_EQ(FitSentence("a sentence the window has never seen: 42 K").toStdString(),
              "a sentence the window has never seen: 42 K");
    // A name holding %2 stays as it is.
    EXPECT_EQ(FitSentence("background bg%2.csv subtracted at 12 temperatures"),
              QString::fromUtf8("バックグラウンド bg%2.csv を 12 点の温度で差し引いた"));
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/i18n/tsc-analyzer_en.qm")));
    QApplication::installTranslator(&english);
    for (const std::string& sentence : SentencesAsWritten())
        EXPECT_EQ(FitSentence(sentence).toStdString(), sentence);
    const std::string line = "2 peaks (first order): BIC against the error model 9.5 with 1, 1.5 with 2, 2.5 with 3: "
                             "one more does not lower it";
    EXPECT_EQ(CountDecisionText(line, [](const TKineticModel&) { return QString(); }).toStdString(), line);
    QApplication::removeTranslator(&english);
}
