// SPDX-License-Identifier: MIT
#include "ui/analyzer/FitSentences.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>
#include <vector>

#include "fit/KineticModel.h"

namespace tsc {

namespace {

// The sentences are English already: a window in English (its captions'
// translation loaded, which translates this marker too) shows them as they
// are.
bool InJapanese()
{
    const char* marker = QT_TRANSLATE_NOOP("TFitSentences", "(英語の文を日本語で)");
    return QCoreApplication::translate("TFitSentences", marker) == QString::fromUtf8(marker);
}

// The words with each %n replaced by values[n - 1] in one pass, so that a
// value holding "%2" (a file's name) stays as it is.
QString Fill(const QString& words, const QStringList& values)
{
    QString out;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const qsizetype n = i + 1 < words.size() && words[i] == '%' ? words[i + 1].digitValue() : -1;
        if (n >= 1 && n <= values.size()) {
            out += values[n - 1];
            ++i;
        } else {
            out += words[i];
        }
    }
    return out;
}

// An English sentence, its variable parts captured, and the Japanese for it
// with the captures as %1, %2, ...  A capture marked `nested` is
// itself a sentence (the reason after "line 12: ").
struct TSentence {
    QRegularExpression english;
    const char* words;
    int nested = 0; // the capture (1-based) that is itself a sentence; 0: none
};

const std::vector<TSentence>& Sentences()
{
    static const std::vector<TSentence> sentences = [] {
        const auto re = [](const char* pattern) {
            return QRegularExpression(QStringLiteral("^") + QString::fromUtf8(pattern) + QStringLiteral("$"));
        };
        return std::vector<TSentence>{
            // Reading a curve.
            {re(R"(a hold at (\S+) K ends the ramp: (\d+) readings? after its first left out of the fit)"),
             "%1 K の保持で昇温が終わる: その最初の読みより後の %2 点をフィットから除外"},
            {re(R"((\d+) points? reordered by temperature \(the temperature falls back by up to (\S+) K below the highest before\))"),
             "%1 点を温度順に並べ替え (温度がそれまでの最高より最大 %2 K 下がる)"},
            {re(R"((\d+) readings? at repeated temperatures merged into (\d+) points?)"),
             "同じ温度の読み %1 個を %2 点にまとめた"},
            {re(R"((\d+) points? of a dense ramp merged into (\d+) bins? of (\S+) K, each the mean of its readings \(narrow against any peak\))"),
             "密な昇温の %1 点を幅 %3 K の %2 区間にまとめた (各区間は読みの平均、どのピークより十分狭い)"},
            {re(R"(columns (\d+) and (\d+) read as '(.*)' and '(.*)' by their names)"),
             "列名から列 %1 と %2 を '%3' と '%4' として読んだ"},
            {re(R"(temperatures in degrees Celsius, as the column's name says)"), "列名のとおり温度は °C"},
            {re(R"((\d+) readings after the ramp's highest temperature \((\S+) K\), cooling to (\S+) K, left out)"),
             "昇温の最高温度 (%2 K) より後、%3 K まで冷える読み %1 個を除外"},
            {re(R"(background (.+) subtracted at (\d+) temperatures; (\d+) points outside its range left out)"),
             "バックグラウンド %1 を %2 点の温度で差し引いた。その範囲外の %3 点を除外"},
            {re(R"(background (.+) subtracted at (\d+) temperatures)"),
             "バックグラウンド %1 を %2 点の温度で差し引いた"},
            // Reader files.
            {re(R"(no data points)"), "データ点がありません"},
            {re(R"(LOW (\S+) and HIGH (\S+) degC make no heating ramp)"),
             "LOW %1 °C と HIGH %2 °C では昇温になりません"},
            {re(R"(the ramp from LOW to HIGH is too short to tell its channels apart)"),
             "LOW から HIGH までの昇温が短すぎてチャンネルを区別できません"},
            {re(R"(RATE (\S+) is no heating rate)"), "RATE %1 は昇温速度ではありません"},
            {re(R"(the file ends after channel (\d+) of (\d+))"), "ファイルはチャンネル %1 (全 %2) で終わっています"},
            {re(R"(the same measurement as record (\d+))"), "レコード %1 と同じ測定"},
            {re(R"((\d+) channels? before the heater's first reading left out)"),
             "ヒーターの最初の読みより前の %1 チャンネルを除外"},
            {re(R"((\d+) channels? after the ramp's top \(the hold and the cooling\) left out)"),
             "昇温の頂点より後 (保持と冷却) の %1 チャンネルを除外"},
            {re(R"(a spectrum \(time, wavelength, counts\), not a glow curve)"),
             "スペクトル (時間, 波長, カウント) でグロー曲線ではありません"},
            {re(R"(no measured heater temperatures: the (.+) heating program used)"),
             "ヒーター温度の測定値がないため %1 の昇温プログラムを使用"},
            {re(R"(no heating element <Curve>)"), "ヒーターの <Curve> がありません"},
            {re(R"(<Curve> of the heating element: a pair that is not 2 numbers)"),
             "ヒーターの <Curve>: 2 つの数でない組があります"},
            {re(R"(line (\d+): (.+))"), "%1 行目: %2", 2},
            {re(R"(the rising ramp holds no usable curve: (.+))"), "昇温部に使える曲線がありません: %1", 1},
            // The fit.  Its status where it did not converge.
            {re(R"(iteration-limit)"), "反復回数の上限"},
            {re(R"(at-bound)"), "値が範囲の端"},
            {re(R"(failed)"), "失敗"},
            {re(R"(no peak: the curve is described by the rising background alone \(a second readout, or a black-body signal\))"),
             "ピークなし: 曲線は立ち上がるバックグラウンドだけで表されます (2 回目の読み出し、または黒体放射)"},
            {re(R"(the count reached its limit of (\d+) components with the criterion still falling: the curve holds more than that many components describe within the error model \(a distribution of energies, or a background\?\))"),
             "ピーク数が上限の %1 に達しましたが、基準はまだ下がっています: "
             "曲線には誤差モデルの範囲でそれだけの成分では表せないものがあります "
             "(エネルギーの分布、またはバックグラウンド?)"},
            {re(R"(its energy is not determined: Et (\S+) \+- (\S+) eV \(the curve holds no clear trace of it\))"),
             "エネルギーが定まりません: Et %1 ± %2 eV (曲線にはっきりした痕跡がありません)"},
            {re(R"(its maximum lies beyond the last measured temperature: Tm and Et rest on the rising side alone)"),
             "極大が最後の測定温度より上にあります: Tm と Et は立ち上がり側だけによります"},
            {re(R"(its maximum lies below the first measured temperature)"), "極大が最初の測定温度より下にあります"},
            {re(R"(E/kTm = (\S+): wider than any single trap level \(it may stand for several levels, a distribution of energies, or a background\))"),
             "E/kTm = %1: どの単一のトラップ準位よりも幅が広い "
             "(複数の準位、エネルギーの分布、またはバックグラウンドかもしれません)"},
            {re(R"(E/kTm = (\S+): narrower than a trap level can be \(a frequency factor beyond 1e22 Hz; noise or a spike\?\))"),
             "E/kTm = %1: トラップ準位としては狭すぎます (頻度因子が 1e22 Hz を超える。雑音かスパイク?)"},
            {re(R"(a component near (\S+) K left out: its energy was not determined \(Et (\S+) \+- (\S+) eV\))"),
             "%1 K 付近の成分を除外: エネルギーが定まらない (Et %2 ± %3 eV)"},
            {re(R"(with (\d+) the curve is described to its readings' own noise: the model's inexactness does not show)"),
             "%1 個で曲線は読みそのものの雑音まで表され、モデルの不正確さは現れません"},
            // Bucci and Fieschi's method, where it draws no line.
            {re(R"(tau = area / \(B I\) needs the heating rate B, a rate from (\S+) to (\S+) K/s)"),
             "τ = 面積 / (B I) には %1 から %2 K/s の昇温速度 B が必要です"},
            {re(R"(the range (\S+) K does not rise)"), "範囲 %1 K は T1 < T2 になっていません"},
            {re(R"(the range (\S+) K lies outside the readings, (\S+) to (\S+) K)"),
             "範囲 %1 K が読みの温度 (%2 から %3 K) の外にあります"},
            {re(R"(fewer than 3 readings)"), "読みが 3 点未満です"},
            {re(R"(no current above 0)"), "0 を超える電流がありません"},
            {re(R"(the current does not fall to half its maximum before the readings end: the charge still to flow is unknown)"),
             "読みの終わりまでに電流が最大値の半分まで下がらず、これから流れる電荷がわかりません"},
            {re(R"(fewer than 3 readings in (\S+) K stand clear of the noise \(3 sigma\) with the charge still to flow known to (\S+) %)"),
             "%1 K に、雑音 (3σ) を超え、これから流れる電荷が %2 % 以内でわかる読みが 3 点未満です"},
            {re(R"(fewer than 3 readings above half the maximum \((\S+) to (\S+) K\) stand clear of the noise \(3 sigma\) with the charge still to flow known to (\S+) %)"),
             "最大値の半分を超える読み (%1 から %2 K) に、雑音 (3σ) を超え、これから流れる電荷が %3 % "
             "以内でわかる読みが "
             "3 点未満です"},
            // The Tm-Tstop series, where it gives no verdict.
            {re(R"(the method takes 3 curves or more, not (\d+))"), "この方法には 3 曲線以上が必要です (%1 曲線)"},
            {re(R"(a preheat temperature Tstop above 0 K, not (\S+))"),
             "予備加熱温度 Tstop は 0 K より上でなければなりません (%1)"},
            {re(R"(two curves were preheated to the same Tstop, (\S+) K)"), "2 つの曲線の Tstop が同じ %1 K です"},
            {re(R"(only (\d+) of the (\d+) curves show a maximum clear of the noise: the method needs 3)"),
             "雑音を超える極大があるのは %2 曲線のうち %1 曲線だけです (この方法には 3 曲線必要)"},
        };
    }();
    return sentences;
}

// "12.3 with 2, not fitted with 3": the criterion's value at each count.
QString CriterionValues(const QString& english)
{
    static const QRegularExpression value(QStringLiteral("^(.+) with (\\d+)$"));
    QStringList out;
    for (const QString& item : english.split(QStringLiteral(", "))) {
        const QRegularExpressionMatch m = value.match(item);
        if (!m.hasMatch())
            return english;
        const QString bic =
            m.captured(1) == QStringLiteral("not fitted") ? QString::fromUtf8("フィットなし") : m.captured(1);
        out << Fill(QString::fromUtf8("%1 個で %2"), {m.captured(2), bic});
    }
    return out.join(QStringLiteral("、"));
}

// "4 peaks (general order, background): BIC against the error model 1.0
// with 3, 0.5 with 4, 0.7 with 5: one more does not lower it".
QString CountLine(const QString& english)
{
    static const QRegularExpression line(
        QStringLiteral("^(\\d+) peaks? \\((first|general) order(, background)?\\): BIC against the error model "
                       "(.+?): (stopped at the limit, not by the criterion|one more lowers it, but these describe "
                       "the curve within the error model|one more does not lower it|one more cannot lower it, its "
                       "parameters' penalty alone being above this chi-square)$"));
    const QRegularExpressionMatch m = line.match(english);
    if (!m.hasMatch())
        return FitSentence(english.toStdString());
    const QString order =
        m.captured(2) == QStringLiteral("first") ? QString::fromUtf8("1 次") : QString::fromUtf8("一般次数");
    const QString background = m.captured(3).isEmpty() ? QString() : QString::fromUtf8("、バックグラウンドあり");
    const char* why = m.captured(5).startsWith(QStringLiteral("stopped")) ? "上限で止まり、基準によるものではありません"
                      : m.captured(5).startsWith(QStringLiteral("one more lowers"))
                          ? "1 つ増やすと下がりますが、これらで誤差モデルの範囲で曲線を表せます"
                      : m.captured(5).startsWith(QStringLiteral("one more cannot"))
                          ? "1 つ増やしても下がり得ません。増えるパラメータのペナルティだけでこのカイ二乗を上回ります"
                          : "1 つ増やしても下がりません";
    return Fill(QString::fromUtf8("%1 ピーク (%2%3): 誤差モデルに対する BIC は %4: %5"),
                {m.captured(1), order, background, CriterionValues(m.captured(4)), QString::fromUtf8(why)});
}

} // namespace

QString FitSentence(const std::string& english)
{
    QString text = QString::fromStdString(english); // returned as it is where no sentence matches
    if (!InJapanese())
        return text;
    for (const TSentence& s : Sentences()) {
        const QRegularExpressionMatch m = s.english.match(text);
        if (!m.hasMatch())
            continue;
        QStringList values;
        for (int k = 1; k <= s.english.captureCount(); ++k)
            values << (k == s.nested ? FitSentence(m.captured(k).toStdString()) : m.captured(k));
        return Fill(QString::fromUtf8(s.words), values);
    }
    return text;
}

QString CountDecisionText(const std::string& english, const std::function<QString(const TKineticModel&)>& caption)
{
    if (!InJapanese())
        return QString::fromStdString(english);
    // "mixed order with 1 component describes the curve better: BIC 21.2
    // against 95.5", the model named by its words.
    static const QRegularExpression other(
        QStringLiteral("^(.+) with (\\d+) components? describes the curve better: BIC (\\S+) against (\\S+)$"));
    const QStringList parts = QString::fromStdString(english).split(QStringLiteral("; "));
    QStringList out;
    for (int k = 0; k < parts.size(); ++k) {
        const QRegularExpressionMatch m = other.match(parts[k]);
        const TKineticModel* model = nullptr;
        for (const TKineticModel* each : KineticModels())
            if (m.hasMatch() && m.captured(1).toStdString() == each->Words())
                model = each;
        if (k > 0 && model != nullptr)
            out << Fill(QString::fromUtf8("%1の %2 成分の方が曲線をよく表します: BIC %3 (対 %4)"),
                        {caption(*model), m.captured(2), m.captured(3), m.captured(4)});
        else
            out << (k == 0 ? CountLine(parts[k]) : FitSentence(parts[k].toStdString()));
    }
    return out.join(QStringLiteral("。"));
}

} // namespace tsc
