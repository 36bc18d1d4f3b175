/*
 * Fills an empty data folder with made-up but plausible records: lookup rows, clients with roughly
 * yearly hearing tests, the system counter and rebuilt indexes. The fixed name, place and
 * equipment tables at the top feed both GenerateDemoData and DemoFieldTexts, which pairs their
 * texts with the table and field they are written to. Every random choice comes from one Mersenne
 * Twister seeded from the options. hearingAt models a client's ears and thresholdsFor turns them
 * into audiogram slots, which are saved through the same helpers the client and test windows use.
 * The order matters: the tables are created and checked empty, the lookups are appended, the
 * client and test indexes are removed and their rows appended, then the indexes are rebuilt and
 * the shifts evaluated.
 */
#include "core/data/demo_data.h"

#include "core/audiometry/shift_store.h"

#include "core/app/clock.h"
#include "core/app/settings.h"
#include "core/audiometry/hearing_loss.h"
#include "core/audiometry/loss_settings.h"
#include "core/audiometry/paragraphs.h"
#include "core/audiometry/test_encoding.h"
#include "core/audiometry/test_entry.h"
#include "core/audiometry/test_row.h"
#include "core/clients/client_id.h"
#include "core/clients/client_record.h"
#include "core/clients/client_rules.h"
#include "core/data/data_folder.h"
#include "core/data/reindex.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <random>

namespace zentora {

namespace {

// Drawn uniformly by pick. A few surnames carry accented letters, which latin reads as UTF-8, or
// an apostrophe, which the generated e-mail address drops.
const char* const kSurnames[] = {
    "Smith",   "Jones",    "Williams", "Brown",        "Wilson",   "Taylor",  "Johnson", "White",
    "Martin",  "Anderson", "Thompson", "Nguyen",       "Thomas",   "Walker",  "Harris",  "Lee",
    "Ryan",    "Robinson", "Kelly",    "King",         "Davis",    "Wright",  "Evans",   "Roberts",
    "Green",   "Hall",     "Wood",     "Jackson",      "Clarke",   "Patel",   "Khan",    "Lewis",
    "James",   "Phillips", "Mitchell", "Campbell",     "Young",    "Allen",   "Scott",   "Murphy",
    "O'Brien", "Cooper",   "Ward",     "Morris",       "Turner",   "Edwards", "Collins", "Stewart",
    "Morgan",  "Bell",     "Hughes",   "Parker",       "Price",    "Reid",    "Bennett", "Shaw",
    "Kennedy", "Fraser",   "Russell",  "Graham",       "Murray",   "Ross",    "Chen",    "Wang",
    "Singh",   "Kaur",     "Rossi",    "Papadopoulos", "Kowalski", "Novak",   "Schmidt", "Müller",
    "García",  "Lopez",    "Dubois",   "Ivanov",       "Tanaka",   "Kim",     "Park",    "Sullivan",
};
// Given names for male clients, drawn uniformly; the female list below plays the same part.
const char* const kMaleNames[] = {"James", "John",   "Peter",  "Michael", "David",   "Paul",
                                  "Mark",  "Daniel", "Andrew", "Steven",  "Matthew", "Luke",
                                  "Ben",   "Tom",    "Chris",  "Wei",     "Raj",     "Ahmed",
                                  "Liam",  "Noah",   "Jack",   "Craig",   "Shane",   "Brett"};
const char* const kFemaleNames[] = {"Mary",    "Sarah",  "Karen", "Lisa",   "Michelle", "Emma",
                                    "Jessica", "Anna",   "Linda", "Susan",  "Rachel",   "Chloe",
                                    "Olivia",  "Mia",    "Grace", "Priya",  "Mei",      "Fatima",
                                    "Kylie",   "Leanne", "Donna", "Tracey", "Jodie",    "Amy"};
// Street names, used with a random house number for clients and with a multiple of seven for
// sites.
const char* const kStreets[] = {"High St",  "Station Rd", "Church St",   "Park Ave",
                                "Queen St", "King St",    "Victoria Rd", "George St",
                                "Beach Rd", "Mill Lane",  "Railway Pde", "Hill St"};
// A city with its state and postcode; a client takes all three from one entry, so they always
// agree.
const struct {
    const char* city;
    const char* state;
    const char* zip;
} kCities[] = {
    {"Perth", "WA", "6000"},       {"Fremantle", "WA", "6160"},  {"Kwinana", "WA", "6167"},
    {"Bunbury", "WA", "6230"},     {"Sydney", "NSW", "2000"},    {"Newcastle", "NSW", "2300"},
    {"Wollongong", "NSW", "2500"}, {"Melbourne", "VIC", "3000"}, {"Geelong", "VIC", "3220"},
    {"Brisbane", "QLD", "4000"},   {"Gladstone", "QLD", "4680"}, {"Adelaide", "SA", "5000"},
    {"Whyalla", "SA", "5600"},     {"Hobart", "TAS", "7000"},    {"Darwin", "NT", "0800"}};
// Groups appended to the group table; each client and every one of its tests get the group of one
// entry.
const struct {
    const char* group;
    const char* comment;
    const char* owner;
} kGroups[] = {{"MAINT", "Maintenance workshop", "Plant manager"},
               {"PROCESS", "Process plant operators", "Operations"},
               {"OFFICE", "Administration", "Office manager"},
               {"MINING", "Open-cut mining crew", "Mine manager"},
               {"DRIVERS", "Haul truck drivers", "Transport"},
               {"WORKSHOP", "Fabrication and welding", "Workshop leader"},
               {"LAB", "Laboratory", "Chief chemist"},
               {"CONTRACT", "Contract labour", "HR"}};
// Sites with their identifiers; the site table gets the city and state, while clients and tests
// store only the site name.
const struct {
    const char* site;
    const char* id;
    const char* city;
    const char* state;
} kSites[] = {{"Kwinana Refinery", "KWR01", "Kwinana", "WA"},
              {"Port Hedland Wharf", "PHW02", "Port Hedland", "WA"},
              {"Newcastle Smelter", "NCS03", "Newcastle", "NSW"},
              {"Gladstone Plant", "GLP04", "Gladstone", "QLD"},
              {"Head Office", "HO001", "Perth", "WA"}};
// One occupation per client, drawn uniformly.
const char* const kOccupations[] = {"Fitter",      "Electrician",  "Boilermaker", "Operator",
                                    "Driver",      "Labourer",     "Supervisor",  "Clerk",
                                    "Engineer",    "Rigger",       "Welder",      "Chemist",
                                    "Storeperson", "Crane driver", "Mechanic",    "Scaffolder"};
// Testers appended to the tester table; the first entry also becomes the settings' default tester,
// and each test draws one at random.
const struct {
    const char* name;
    const char* title;
    const char* approval;
} kTesters[] = {{"Helen Marsh", "Audiometrist", "AUD4127"},
                {"Robert Quinn", "OH Nurse", "OHN2290"},
                {"Anita Desai", "Audiologist", "AUD5831"}};
// Reasons for the recall table and for the clients who are given a recall.
const char* const kRecalls[] = {"Annual test", "Re-test after exposure", "Abnormal result",
                                "Medical referral review", "Baseline after 3 months"};
// Make names fit the audiometer table's 15 characters.
const struct {
    const char* make;
    const char* serial;
    // Days before today() of the last calibration, so the stored dates move with the day the data
    // is made rather than being fixed.
    int calibratedDaysAgo;
} kMakes[] = {{"Madsen Xeta", "XT40211", 41},
              {"Interac. AD229", "AD229-7781", 97},
              {"Interac. AS216", "AS216-1204", 160},
              {"Danplex 300a", "DP3-0093", 233}};
// Otoscopy codes as the test window stores them, most ears clear.
const char* const kOtoscopy[] = {"normal", "normal",   "normal", "normal", "normal",
                                 "normal", "normal",   "normal", "wax",    "wax",
                                 "wax ++", "dulldrum", "tmseen", "scared"};
// Client types a workplace programme uses, OHS most often.
const char* const kClientTypes[] = {"4", "4", "4", "4", "2", "1", "3"};
// Type, title, severity class, text.
const char* const kParagraphs[][4] = {
    {"TEST", "Normal hearing", "Normal", "Hearing is within normal limits in both ears."},
    {"TEST", "Noise-induced loss", "Mild",
     "The audiogram shows a notch at 4 kHz typical of noise "
     "exposure. Hearing protection must be worn at all times."},
    {"TEST", "Age-related loss", "Moderate", "A gradual high-frequency loss consistent with age."},
    {"TEST", "Conductive loss", "Moderate",
     "An air-bone gap suggests a conductive component; referral to "
     "a general practitioner is recommended."},
    {"TEST", "Severe loss", "Severe",
     "A severe loss in both ears; referral to an audiologist for hearing aids is recommended."},
    {"TYMP", "Type A", "Normal", "Middle ear pressure and compliance are normal."},
    {"TYMP", "Type B", "None", "A flat tympanogram suggests fluid behind the ear drum."},
    {"HIST", "Noisy hobbies", "None", "Reports shooting and motor sports without protection."},
    {"NOTE", "Re-test", "None", "Please attend for a re-test in three months."}};

// The distribution's bounds are inclusive, so 0 to N - 1 covers the array exactly. Each call
// consumes draws from rng, so the order of the calls decides what a seed produces.
template <typename T, std::size_t N> const T& pick(std::mt19937& rng, const T (&items)[N]) {
    return items[std::uniform_int_distribution<std::size_t>(0, N - 1)(rng)];
}

// Reads the text as UTF-8, so an accented surname becomes one character per letter.
QString latin(const char* text) {
    return QString::fromUtf8(text);
}

// A person's hearing at one moment: a level per ear and frequency, in dB.
struct Ears {
    // Air-conduction level per ear (index 0 is mapped to the left ear by thresholdsFor) and per
    // frequency slot.
    std::array<std::array<double, kEarFrequencyCount>, 2> air{};
    // Zero except in the conductive ear, up to F4000; bone levels are the air level minus this
    // gap.
    std::array<std::array<double, kEarFrequencyCount>, 2> gap{}; // conductive part
};

// Presbycusis grows with age and frequency; noise adds a notch around 4 kHz that deepens with
// years of exposure; some people have a conductive loss in one ear.
Ears hearingAt(std::mt19937& rng, int age, double noiseYears, bool male, double asymmetry,
               int conductiveEar, double conductive) {
    // Weights of the age term per slot; they rise across the slots, so older ears lose most in the
    // last ones.
    static const double ageWeight[kEarFrequencyCount] = {0.1,  0.1, 0.15, 0.2, 0.25, 0.35,
                                                         0.45, 0.7, 0.9,  1.1, 1.3};
    // Weights of the noise term per slot: zero in the first four slots and peaking at 1.0 in the
    // ninth.
    static const double notch[kEarFrequencyCount] = {0,   0,    0,   0,   0.05, 0.15,
                                                     0.3, 0.75, 1.0, 0.8, 0.35};
    Ears e;
    std::normal_distribution<double> jitter(0.0, 3.0);
    // Age adds no loss until 25 and then grows with the square of the years past it.
    const double ageLoss = std::max(0.0, age - 25.0);
    // The notch deepens by 1.6 dB per year of exposure, capped at 45 dB, which is reached after
    // about 28 years (45 / 1.6 = 28.1).
    const double noiseDepth = std::min(45.0, noiseYears * 1.6);
    for (int ear = 0; ear < 2; ++ear) {
        // Asymmetry scales the notch up in ear 0 and down in ear 1 by the same fraction: 0.1 gives
        // factors 1.1 and 0.9.
        const double side = ear == 0 ? 1.0 + asymmetry : 1.0 - asymmetry;
        for (int f = 0; f < kEarFrequencyCount; ++f) {
            // Worked example: at age 45 the age term is 20 × 20 / 40 = 10 times the slot weight. A
            // weight of 1.3 then gives 13 dB, which becomes 14.95 dB for a man (× 1.15) or 11.7 dB
            // for a woman (× 0.9), plus the base of 5 dB.
            double level = 5.0 + ageWeight[f] * ageLoss * ageLoss / 40.0 * (male ? 1.15 : 0.9);
            level += notch[f] * noiseDepth * side;
            // A conductiveEar of -1 matches neither ear, so no gap is added. Otherwise the chosen
            // ear gets the full gap up to F1000 and 60% of it above that, up to F4000.
            if (ear == conductiveEar && f <= F4000)
                e.gap[ear][f] = conductive * (f <= F1000 ? 1.0 : 0.6);
            // The gap is added into the air level, so air stays worse than bone by that amount.
            level += e.gap[ear][f];
            // Gaussian jitter with a 3 dB standard deviation goes on air only, so repeated tests
            // of one ear differ slightly.
            e.air[ear][f] = level + jitter(rng);
        }
    }
    return e;
}

QString slotText(double level, bool bone) {
    // Rounds to the nearest 5 dB step: 23 dB gives 23 / 5 = 4.6, which rounds to 5, hence 25.
    int rounded = static_cast<int>(std::lround(level / 5.0)) * 5;
    const int maximum = bone ? 70 : 120;
    // Anything above the top level (70 dB for bone, 120 for air) becomes kNoResponse. The check
    // runs before the clamp, so the clamp only raises values below -10 up to -10.
    if (rounded > maximum)
        return kNoResponse;
    rounded = std::clamp(rounded, -10, maximum);
    // The whole number is passed through NormalizeThreshold before it is stored as the slot's
    // text.
    return NormalizeThreshold(QString::number(rounded));
}

// Builds a threshold set the way a tester would record it: air in the slots that are kept, bone on
// the middle slots when withBone is set, and masking flags where the conduction or the two ears
// differ widely.
ThresholdSet thresholdsFor(std::mt19937& rng, const Ears& e, bool withBone) {
    ThresholdSet set;
    for (int ear = 0; ear < 2; ++ear) {
        const Ear side = ear == 0 ? Ear::Left : Ear::Right;
        for (int f = 0; f < kEarFrequencyCount; ++f) {
            if (f == F750 || f == F125) {
                // 125 Hz and 750 Hz are tested only now and then.
                if (std::uniform_int_distribution<int>(0, 3)(rng) != 0)
                    continue;
            }
            set.setThreshold(Conduction::Air, side, f, slotText(e.air[ear][f], false));
            // Bone is recorded only for withBone tests, and only on slots F500 to F4000 other than
            // F750 and F1500.
            if (withBone && f >= F500 && f <= F4000 && f != F750 && f != F1500) {
                // The bone level is air without the gap, lowered by 0 or 5 dB at random: air 40
                // with a gap of 25 gives 15 or 10.
                const double bone = e.air[ear][f] - e.gap[ear][f] +
                                    std::uniform_int_distribution<int>(-1, 0)(rng) * 5;
                set.setThreshold(Conduction::Bone, side, f, slotText(bone, true));
                // A gap above 15 dB marks the bone result as masked.
                if (e.gap[ear][f] > 15)
                    set.setMasked(Conduction::Bone, side, f, true);
            }
        }
    }
    // A large difference between the ears needs masking of the poorer ear's air results.
    for (int f = 0; f < kEarFrequencyCount; ++f) {
        // Uses the modelled levels, not the rounded slot texts.
        const double diff = e.air[0][f] - e.air[1][f];
        // At 40 dB or more, the ear with the higher level (the poorer one) is masked: left 70 and
        // right 25 give a diff of 45, so the left ear.
        if (std::abs(diff) >= 40)
            set.setMasked(Conduction::Air, diff > 0 ? Ear::Left : Ear::Right, f, true);
    }
    return set;
}

// Each table is opened in its own block, so its unique_ptr destroys the table object before the
// next table opens.
void appendLookups(const QString& folder, std::mt19937& rng) {
    // Exclusive access without a per-post sync to disk, for bulk appends. A DataError thrown by
    // open() is not caught here and ends the whole generation.
    auto open = [&folder](TableId id) {
        auto table = std::make_unique<DataTable>(id, QStringLiteral("demo"));
        table->setFolder(folder);
        table->setAccess(DataTable::Access::Exclusive);
        table->setFullCommit(false);
        table->open();
        return table;
    };
    auto text = [](DataTable& t, const char* field, const QString& value) {
        t.setText(QString::fromLatin1(field), value);
    };
    {
        auto t = open(TableId::Group);
        int tag = 1;
        for (const auto& g : kGroups) {
            t->append();
            text(*t, "GROUP", latin(g.group));
            text(*t, "COMMENT", latin(g.comment));
            text(*t, "OWNER", latin(g.owner));
            text(*t, "ACTIVE", QStringLiteral("Y"));
            // tag++ passes the old value to the test and the result then reads the incremented
            // one. The eight groups therefore get 2, 3, 4, -1, 6, 7, 8, -1: every fourth group is
            // tagged -1.
            t->setNumber(QStringLiteral("TAG"), tag++ % 4 == 0 ? -1 : tag);
            text(*t, "SPARE1", QStringLiteral("N"));
            text(*t, "SPARE2", QStringLiteral("N"));
            t->post();
        }
    }
    {
        auto t = open(TableId::Site);
        int n = 1;
        for (const auto& s : kSites) {
            t->append();
            text(*t, "SITE", latin(s.site));
            text(*t, "SITE_ID", latin(s.id));
            text(*t, "ACTIVE", QStringLiteral("Y"));
            t->setNumber(QStringLiteral("TAG"), -1);
            // n is bumped after NUMBER is set, so sites are numbered 1 to 5 while the street and
            // phone below already use 2 to 6.
            t->setNumber(QStringLiteral("NUMBER"), n++);
            text(*t, "SPARE1", QStringLiteral("N"));
            // The house number is n × 7: 14, 21 and so on.
            text(*t, "STREET1", QStringLiteral("%1 %2").arg(n * 7).arg(latin(pick(rng, kStreets))));
            text(*t, "CITY", latin(s.city));
            text(*t, "STATE", latin(s.state));
            // Seven digits from n × 1234567 modulo 10000000, zero-padded: n = 2 gives 2469134, so
            // "08 92469134".
            text(*t, "TEL",
                 QStringLiteral("08 9%1").arg(n * 1234567 % 10000000, 7, 10, QChar(u'0')));
            t->post();
        }
    }
    {
        auto t = open(TableId::Tester);
        for (const auto& tester : kTesters) {
            t->append();
            text(*t, "NAME", latin(tester.name));
            text(*t, "TITLE", latin(tester.title));
            t->setNumber(QStringLiteral("TAG"), -1);
            text(*t, "SPARE1", QStringLiteral("N"));
            text(*t, "SPARE2", QStringLiteral("N"));
            text(*t, "APPRO_NO", latin(tester.approval));
            text(*t, "ACTIVE", QStringLiteral("Y"));
            t->post();
        }
    }
    {
        auto t = open(TableId::Make);
        for (const auto& m : kMakes) {
            t->append();
            text(*t, "MAKE", latin(m.make));
            text(*t, "SERIAL", latin(m.serial));
            // CALDATE is today minus calibratedDaysAgo, the same date that ApplyDemoSettings and
            // the tests use for each make.
            t->setDate(QStringLiteral("CALDATE"), today().addDays(-m.calibratedDaysAgo));
            text(*t, "ACTIVE", QStringLiteral("Y"));
            t->setNumber(QStringLiteral("TAG"), 0);
            text(*t, "SPARE", QStringLiteral("N"));
            t->post();
        }
    }
    {
        auto t = open(TableId::Recall);
        for (const char* reason : kRecalls) {
            t->append();
            text(*t, "REASON", latin(reason));
            t->setNumber(QStringLiteral("TAG"), 0);
            text(*t, "SPARE1", QStringLiteral("N"));
            text(*t, "ACTIVE", QStringLiteral("Y"));
            t->post();
        }
    }
    {
        auto t = open(TableId::Comment);
        for (const auto& p : kParagraphs) {
            t->append();
            text(*t, "TEST", latin(p[0]));
            text(*t, "TITLE", latin(p[1]));
            // Each paragraph text is wrapped as a minimal RTF document in Arial at 10 pt (\fs20 is
            // given in half-points).
            t->setMemo(
                QStringLiteral("PARAGRAPH"),
                QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 %1\\par}")
                    .arg(latin(p[3])));
            // TAG is derived from the type column through paragraphTagForType.
            t->setNumber(QStringLiteral("TAG"), paragraphTagForType(latin(p[0])));
            text(*t, "CATEGORY", latin(p[2]));
            t->setDate(QStringLiteral("UPDATED"), today());
            text(*t, "SPARE1", QStringLiteral("N"));
            text(*t, "SPARE2", QStringLiteral("N"));
            t->post();
        }
    }
}

// The tester's interpretation of a saved test, in the editor's default font.
QString interpretationFor(const TestRow& test) {
    // Reads the row as it stands, so the AIRNORM fields must be set before this is called; only a
    // trimmed "A" counts as outside normal limits.
    const bool left = test.text(testfield::AIRNORM_L).trimmed() == u"A";
    const bool right = test.text(testfield::AIRNORM_R).trimmed() == u"A";
    QString text;
    if (!left && !right) {
        text = QStringLiteral("Hearing is within normal limits in both ears. Continue to wear "
                              "hearing protection in noise.");
    } else {
        // The wording follows the two flags: both ears, the left only or the right only.
        const QString ears = left && right ? QStringLiteral("both ears")
                             : left        ? QStringLiteral("the left ear")
                                           : QStringLiteral("the right ear");
        text = QStringLiteral("The audiogram shows a loss outside normal limits in %1, with the "
                              "high-frequency pattern typical of noise exposure.\\par Hearing "
                              "protection must be worn at all times in noise; a re-test is "
                              "recommended in twelve months.")
                   .arg(ears);
    }
    // Times New Roman at 10 pt; the \par inside the loss text splits it into two paragraphs.
    return QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs20 ") +
           text + QStringLiteral("\\par}");
}

void removeIndexFile(const QString& folder, TableId id) {
    // The index file is found without regard to case; a missing file is left alone, so the call
    // can be repeated.
    const QString path = ResolveDataFile(folder, TableSpecFor(id).indexFile);
    if (QFile::exists(path))
        QFile::remove(path);
}

} // namespace

void ApplyDemoSettings(Settings& s) {
    // A licensee that is already set is kept along with its address; only a blank one is replaced
    // by the demo practice.
    if (s.Licencee.trimmed().isEmpty()) {
        s.Licencee = QStringLiteral("Harbour & Hills Hearing Services");
        s.Street1 = QStringLiteral("12 Marine Parade");
        s.City = QStringLiteral("Fremantle WA 6160");
        s.Tel = QStringLiteral("08 9335 0000");
    }
    // The free test questions ask what the fixed ones do not.
    s.TestQuests = {QStringLiteral("Uses firearms or explosives"),
                    QStringLiteral("Noisy hobbies since the last test"),
                    QStringLiteral("Other (specify in interpretation)")};
    // The tester and audiometer defaults come from the first entries of kTesters and kMakes, so
    // they match rows appended to the lookup tables.
    s.TesterName = latin(kTesters[0].name);
    s.TesterTitle = latin(kTesters[0].title);
    s.TesterAppro = latin(kTesters[0].approval);
    s.AudioMake1 = latin(kMakes[0].make);
    s.AudioSN1 = latin(kMakes[0].serial);
    // Stored as dd/MM/yyyy text, the same day the make table gets as CALDATE.
    s.AudioCal1 =
        today().addDays(-kMakes[0].calibratedDaysAgo).toString(QStringLiteral("dd/MM/yyyy"));
}

DemoSummary GenerateDemoData(const QString& folder, const DemoOptions& options,
                             const DataProgress& progress) {
    // A failed mkpath throws DataError before any table is touched.
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        throw DataError(QStringLiteral("Cannot create the folder %1").arg(folder));
    CreateDataTables(folder);
    {
        // Refuses a folder whose client table already holds records, so demo rows never mix with
        // existing clients. This table object goes out of scope before the exclusive opens below.
        DataTable clients(TableId::Client, QStringLiteral("demo"));
        clients.setFolder(folder);
        clients.open();
        if (clients.recordCount() > 0)
            throw DataError(QStringLiteral("%1 already holds clients").arg(folder));
    }
    // With one engine, the same seed and options repeat the same data on the same standard
    // library. Adding or reordering any draw changes everything drawn after it.
    std::mt19937 rng(options.seed);
    appendLookups(folder, rng);
    Settings settings;
    // Settings start from the folder's defaults and then take the demo values; the client, test
    // and loss helpers below read them.
    InitSettingsDefaults(settings, folder);
    ApplyDemoSettings(settings);

    // The big tables are filled without their indexes, which are then built in one go.
    for (TableId id : {TableId::Client, TableId::Test})
        removeIndexFile(folder, id);
    DataTable clients(TableId::Client, QStringLiteral("demo"));
    DataTable tests(TableId::Test, QStringLiteral("demo"));
    // Opened after their index files are removed, so the appends write no index entries.
    for (DataTable* t : {&clients, &tests}) {
        t->setFolder(folder);
        t->setAccess(DataTable::Access::Exclusive);
        t->setFullCommit(false);
        t->open();
    }

    // The loss settings are derived once, and detail is passed to every RecalculateTest call.
    const LossSettings loss = lossSettingsFrom(settings);
    LossDetail detail;
    const QDate now = today();
    QSet<QString> ids;
    // n is the number passed to ClientIdCandidate; it outlives the loop and is stored in the
    // system table.
    int n = 0;
    DemoSummary summary;
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Extra tests follow a Poisson law with mean testsPerClient - 1, so the average count is
    // testsPerClient: 3.0 gives a mean of 2 extra tests, 3 in all.
    std::poisson_distribution<int> extraTests(std::max(0.0, options.testsPerClient - 1.0));
    for (int c = 0; c < options.clients; ++c) {
        // 72% of clients are male.
        const bool male = unit(rng) < 0.72;
        const QString surname = latin(pick(rng, kSurnames));
        const QString name = latin(male ? pick(rng, kMaleNames) : pick(rng, kFemaleNames));
        const int ageNow = std::uniform_int_distribution<int>(19, 66)(rng);
        // Birth lies ageNow years plus 0 to 364 days before today, so the client is exactly ageNow
        // years old now.
        const QDate birth =
            now.addYears(-ageNow).addDays(-std::uniform_int_distribution<int>(0, 364)(rng));
        const int testCount = 1 + extraTests(rng);
        // Tests are about a year apart and end near today: with 3 tests, the first lies 730 days
        // plus 0 to 200 more before now.
        const QDate firstTest =
            now.addDays(-365 * (testCount - 1) - std::uniform_int_distribution<int>(0, 200)(rng));
        // 65% of clients work in noise, with 0 to 15 years of exposure before the first test.
        const bool noisy = unit(rng) < 0.65;
        const double exposureBefore =
            noisy ? std::uniform_real_distribution<double>(0, 15)(rng) : 0;
        const double asymmetry = std::normal_distribution<double>(0, 0.12)(rng);
        // 6% of clients get a conductive loss, in ear 0 or 1 with equal chance; -1 means none.
        // conductive is drawn for every client but used only in that case.
        const int conductiveEar = unit(rng) < 0.06 ? (unit(rng) < 0.5 ? 0 : 1) : -1;
        const double conductive = std::uniform_real_distribution<double>(15, 35)(rng);
        const auto& city = pick(rng, kCities);
        const auto& group = pick(rng, kGroups);
        const auto& site = pick(rng, kSites);
        // One letter out of 14; N fills six of them, so about 43% of clients get N.
        const QString status =
            QString(QChar(u"NNNNNNQHTCWAOU"[std::uniform_int_distribution<int>(0, 13)(rng)]));

        QString id;
        do {
            // n runs from 1 to 99000 and then wraps to 1. It advances until ClientIdCandidate
            // gives an id not yet used in this run, which keeps ids unique because the table
            // started empty.
            n = n % 99000 + 1;
            id = ClientIdCandidate(surname, n);
        } while (ids.contains(id));
        ids.insert(id);

        // A client as the client window saves one: its new-client defaults, then what the
        // tester types, in the cases the window forces.
        ClientRecord client = NewClientRecord(settings, firstTest);
        client.setText(QStringLiteral("ID"), id);
        // Surname and city are upper-cased; the given name follows settings.UpperNam through
        // GivenNameCase.
        client.setText(QStringLiteral("SURNAME"), surname.toUpper());
        client.setText(QStringLiteral("NAME"), GivenNameCase(name, settings.UpperNam));
        client.setText(QStringLiteral("TITLE"),
                       male ? QStringLiteral("Mr")
                            : (unit(rng) < 0.5 ? QStringLiteral("Ms") : QStringLiteral("Mrs")));
        client.setDate(QStringLiteral("DOB"), birth);
        client.setText(QStringLiteral("SEX"), male ? QStringLiteral("M") : QStringLiteral("F"));
        client.setText(QStringLiteral("REFTYPE"), QStringLiteral("Client No"));
        // E followed by 100000 + client index: the first client gets E100000.
        client.setText(QStringLiteral("REFNO"), QStringLiteral("E%1").arg(100000 + c));
        client.setText(QStringLiteral("STATUS"), status);
        client.setText(QStringLiteral("TYPE"), latin(pick(rng, kClientTypes)));
        client.setText(QStringLiteral("STREET"),
                       QStringLiteral("%1 %2")
                           .arg(std::uniform_int_distribution<int>(1, 250)(rng))
                           .arg(latin(pick(rng, kStreets))));
        client.setText(QStringLiteral("CITY"), latin(city.city).toUpper());
        client.setText(QStringLiteral("STATE"), latin(city.state));
        client.setText(QStringLiteral("ZIP"), latin(city.zip));
        client.setText(QStringLiteral("MOB"),
                       QStringLiteral("04%1").arg(
                           std::uniform_int_distribution<int>(10000000, 99999999)(rng)));
        client.setText(QStringLiteral("EMAIL"), (name + u'.' + surname).toLower().remove(u'\'') +
                                                    QStringLiteral("@example.com"));
        client.setDate(QStringLiteral("UPDATED"),
                       now.addDays(-std::uniform_int_distribution<int>(0, 60)(rng)));
        // 30% of clients get a recall, dated from 30 days back to 300 days ahead, with a reason
        // from kRecalls; the others keep what NewClientRecord set.
        const bool recall = unit(rng) < 0.3;
        client.setText(QStringLiteral("RECALL_YES"),
                       recall ? QStringLiteral("Y") : QStringLiteral("N"));
        if (recall) {
            client.setDate(QStringLiteral("RECAL_DATE"),
                           now.addDays(std::uniform_int_distribution<int>(-30, 300)(rng)));
            client.setText(QStringLiteral("RECALL_WHY"), latin(pick(rng, kRecalls)));
        }
        client.setText(QStringLiteral("OCCUPATION"), latin(pick(rng, kOccupations)));
        client.setText(QStringLiteral("GROUP"), latin(group.group));
        client.setText(QStringLiteral("SITE"), latin(site.site));
        // Each of these questions is answered Y with a 20% chance, independently of the others.
        for (const char* q :
             {"EXPLOSIVES", "HOBBIES", "POWERTOOLS", "TROUBLE", "ANTIBIOTIC", "REFERRED"})
            client.setText(QString::fromLatin1(q),
                           unit(rng) < 0.2 ? QStringLiteral("Y") : QStringLiteral("N"));
        // 10% of clients carry a TAG from 1 to 9; the rest get 0.
        client.setNumber(QStringLiteral("TAG"),
                         unit(rng) < 0.1 ? std::uniform_int_distribution<int>(1, 9)(rng) : 0);
        // The client is appended, filled from the ClientRecord, given its test count in NBTEST and
        // posted before any of its tests is written.
        clients.append();
        client.writeTo(clients);
        clients.setNumber(QStringLiteral("NBTEST"), testCount);
        clients.post();

        for (int t = 0; t < testCount; ++t) {
            // Test t falls 365 × t days after the first, moved by up to 20 days either way, but
            // never after today.
            const QDate date = std::min(
                now, firstTest.addDays(365 * t + std::uniform_int_distribution<int>(-20, 20)(rng)));
            // Age at the test date in whole 365-day years.
            const int age = birth.daysTo(date) / 365;
            // Noisy clients gain a year of exposure per test, so the notch deepens from test to
            // test.
            const double noiseYears = exposureBefore + (noisy ? t : 0);
            // asymmetry, conductiveEar and conductive are fixed per client, so all of a client's
            // tests share them; only age, exposure and jitter change.
            const Ears ears =
                hearingAt(rng, age, noiseYears, male, asymmetry, conductiveEar, conductive);
            // Bone is tested whenever the client has a conductive ear, and otherwise in 15% of
            // tests.
            const bool withBone = conductiveEar >= 0 || unit(rng) < 0.15;
            const ThresholdSet set = thresholdsFor(rng, ears, withBone);
            const auto& tester = pick(rng, kTesters);
            const auto& make = pick(rng, kMakes);
            // A test as the test window saves one: its new-test defaults, the tester's and
            // audiometer's choices, the answers, then the calculations of a save.
            tests.append();
            InitNewTestRow(tests, settings, {id, latin(group.group), latin(site.site), birth},
                           date);
            // kind is drawn on every test, even the first, which is always B; later tests are Y
            // 85%, R 10% and D 5% of the time.
            const double kind = unit(rng);
            tests.setText(testfield::TESTTYPE, t == 0        ? QStringLiteral("B")
                                               : kind < 0.85 ? QStringLiteral("Y")
                                               : kind < 0.95 ? QStringLiteral("R")
                                                             : QStringLiteral("D"));
            // Tester and audiometer are drawn per test, independently of the client.
            ApplyTesterChoice(tests, latin(tester.name), latin(tester.title),
                              latin(tester.approval));
            ApplyAudiometerChoice(tests, latin(make.make), latin(make.serial),
                                  now.addDays(-make.calibratedDaysAgo),
                                  QStringLiteral("dd/MM/yyyy"));
            tests.setText(testfield::VISUAL_L, latin(pick(rng, kOtoscopy)));
            tests.setText(testfield::VISUAL_R, latin(pick(rng, kOtoscopy)));
            // Gives Y with the chance yes, otherwise N.
            const auto answer = [&](double yes) {
                return unit(rng) < yes ? QStringLiteral("Y") : QStringLiteral("N");
            };
            tests.setText(testfield::DIZZINESS, answer(noisy ? 0.8 : 0.1)); // protection worn
            tests.setText(testfield::RINGING, answer(noisy ? 0.6 : 0.05));  // worn before test
            tests.setText(testfield::COLDS, answer(0.08));
            tests.setText(testfield::DISCHARGES, answer(0.03));
            tests.setText(testfield::MUMPS, answer(0.02));
            tests.setText(testfield::OTHER1, answer(noisy ? 0.3 : 0.02));
            tests.setText(testfield::OTHER2, answer(0.1));
            tests.setText(testfield::OTHER3, answer(0.05));
            tests.setText(testfield::HISTCHANGE, answer(0.05));
            // Comes before MEMO because interpretationFor reads AIRNORM_L and AIRNORM_R from the
            // row as it stands after this call.
            RecalculateTest(set, male ? QStringLiteral("M") : QStringLiteral("F"), birth, loss,
                            detail, tests);
            tests.setText(testfield::MEMO, interpretationFor(tests));
            tests.post();
            ++summary.tests;
        }
        ++summary.clients;
        // Reports after the first client, after every 500th after that and after the last: 1, 501,
        // 1001, …, then the total.
        if (progress && (c % 500 == 0 || c + 1 == options.clients))
            progress(c + 1, options.clients);
    }
    // Both exclusive opens end here, before the system table and the reindexer open files of the
    // folder.
    for (DataTable* t : {&clients, &tests})
        t->close();

    {
        DataTable system(TableId::System, QStringLiteral("demo"));
        system.setFolder(folder);
        system.setAccess(DataTable::Access::Exclusive);
        system.open();
        // The first record of the system table gets ID = n, the last number used for a client id.
        system.first();
        system.edit();
        system.setNumber(QStringLiteral("ID"), n);
        system.post();
        system.close();
    }

    // A scratch client table object serves the Reindexer, together with a default-constructed
    // ReindexObserver.
    DataTable scratch(TableId::Client, QStringLiteral("xTable"));
    ReindexObserver quiet;
    Reindexer reindexer(folder, scratch, quiet);
    // Builds the indexes named CL and TE; any outcome other than Completed throws DataError.
    if (reindexer.StartProcess({QStringLiteral("CL"), QStringLiteral("TE")}, {}) !=
        Reindexer::Outcome::Completed)
        throw DataError(QStringLiteral("The indexes of %1 could not be built").arg(folder));
    // The tests went in without the save action, so their shifts are evaluated in one pass.
    EvaluateAllShifts(folder, now);
    // The summary counts the clients and tests that were appended.
    return summary;
}

std::vector<DemoFieldText> DemoFieldTexts() {
    // Pairs each fixed text the generator writes with the table and field it lands in, then adds
    // the longest e-mail address the name lists can yield.
    std::vector<DemoFieldText> out;
    const auto add = [&out](TableId table, const char* field, const char* text) {
        out.push_back({table, QString::fromLatin1(field), latin(text)});
    };
    for (const char* surname : kSurnames)
        add(TableId::Client, "SURNAME", surname);
    // Both male and female given names go to NAME.
    for (const auto* names : {&kMaleNames, &kFemaleNames})
        for (const char* name : *names)
            add(TableId::Client, "NAME", name);
    // Streets are listed for both the client and site tables, without the house number the
    // generator puts in front.
    for (const char* street : kStreets) {
        add(TableId::Client, "STREET", street);
        add(TableId::Site, "STREET1", street);
    }
    for (const auto& city : kCities) {
        add(TableId::Client, "CITY", city.city);
        add(TableId::Client, "STATE", city.state);
        add(TableId::Client, "ZIP", city.zip);
    }
    for (const auto& g : kGroups) {
        add(TableId::Group, "GROUP", g.group);
        add(TableId::Group, "COMMENT", g.comment);
        add(TableId::Group, "OWNER", g.owner);
        add(TableId::Client, "GROUP", g.group);
        add(TableId::Test, "GROUP", g.group);
    }
    for (const auto& s : kSites) {
        add(TableId::Site, "SITE", s.site);
        add(TableId::Site, "SITE_ID", s.id);
        add(TableId::Site, "CITY", s.city);
        add(TableId::Site, "STATE", s.state);
        add(TableId::Client, "SITE", s.site);
        add(TableId::Test, "SITE", s.site);
    }
    for (const char* occupation : kOccupations)
        add(TableId::Client, "OCCUPATION", occupation);
    for (const auto& t : kTesters) {
        add(TableId::Tester, "NAME", t.name);
        add(TableId::Tester, "TITLE", t.title);
        add(TableId::Tester, "APPRO_NO", t.approval);
        add(TableId::Test, "TESTER", t.name);
        add(TableId::Test, "TITLE", t.title);
        add(TableId::Test, "APPRO_NO", t.approval);
    }
    for (const char* reason : kRecalls) {
        add(TableId::Recall, "REASON", reason);
        add(TableId::Client, "RECALL_WHY", reason);
    }
    for (const auto& m : kMakes) {
        add(TableId::Make, "MAKE", m.make);
        add(TableId::Make, "SERIAL", m.serial);
        add(TableId::Test, "MAKE1", m.make);
        add(TableId::Test, "SN1", m.serial);
    }
    // Otoscopy codes are listed for VISUAL_L only.
    for (const char* code : kOtoscopy)
        add(TableId::Test, "VISUAL_L", code);
    for (const auto& p : kParagraphs) {
        add(TableId::Comment, "TEST", p[0]);
        add(TableId::Comment, "TITLE", p[1]);
        add(TableId::Comment, "CATEGORY", p[2]);
    }
    // The longest e-mail address: given name, surname and the domain.
    QString longestEmail;
    // Tries every given name with every surname; the strict > keeps the first of equal-length
    // addresses. Case and apostrophes are kept here, so no address generated from these lists is
    // longer.
    for (const auto* names : {&kMaleNames, &kFemaleNames})
        for (const char* name : *names)
            for (const char* surname : kSurnames) {
                const QString email =
                    latin(name) + u'.' + latin(surname) + QStringLiteral("@example.com");
                if (email.size() > longestEmail.size())
                    longestEmail = email;
            }
    out.push_back({TableId::Client, QStringLiteral("EMAIL"), longestEmail});
    return out;
}

} // namespace zentora
