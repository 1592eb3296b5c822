// Result recording: per-objective step counters, the HTML summary and the comparison of
// "Actual.txt" with "psip_expected_behavior.txt".
#include <stdio.h>
#include <string.h>

#include "common_test.h"

// Turns the steps of an objective into one PASS or FAIL, on the console and in an HTML report.
// testPassFuntion and testFailFunction bump two atomic step counters; close_objective_result folds
// them into a single result cell and the run totals, and clears them for the next objective.
// Compare feeds the same counters from two text files. The report is built in order:
// write_report_head, then a print_objective and close_objective_result pair per objective, then
// write_report_tail once the totals are final.
U32 totalTestCases = 0, totalPass = 0, totalFail = 0;
std::atomic<U32> testPassLocal{0}, testFailLocal{0};
FILE* sr = NULL;
FILE* ac_fp = NULL;

namespace {

const char kActualFile[] = "Actual.txt";
const char kExpectedFile[] = "psip_expected_behavior.txt";
const int kComparePiece = 50;  // lines are compared in pieces of at most 49 characters

// Text is dropped while sr is NULL, so the counters and console lines work without an open report.
void report(const char* fragment) {
    if (sr != NULL) fputs(fragment, sr);
}

}  // namespace

void print_rule(char c, U32 count) {
    for (U32 i = 0; i < count; ++i) putchar(c);
    putchar('\n');
}

// Copies the name without its zero bytes, which turns two-byte characters with a zero high byte
// into plain ones: 0, 'A', 0, 'B' with length 4 gives "AB". The result is cut to out_size - 1
// characters, and out needs room for at least the terminator. A NULL name gives an empty string.
void ConvertString(const multiple_lang_t* text, I8* out, U32 out_size) {
    U32 n = 0;
    if (text->srv_name != NULL)
        for (U32 i = 0; i < text->length && n + 1 < out_size; ++i)
            if (text->srv_name[i] != '\0') out[n++] = text->srv_name[i];
    out[n] = '\0';
}

void testPassFuntion(void) { ++testPassLocal; }
void testFailFunction(void) { ++testFailLocal; }

void LogPassResult(void) {
    report("<td bgcolor=\"#00FF00\"><b><font face= \"Calibri\">PASS</font></b></td>");
    report("</tr>");
    ++totalPass;
    printf("CURRENT TOTAL PASS = %d \n", totalPass);
}

void LogFailResult(void) {
    report("<td bgcolor=\"#FF0000\"><b><font face= \"Calibri\">FAIL</font></b></td>");
    report("</tr>");
    ++totalFail;
    printf("CURRENT TOTAL FAIL = %d \n", totalFail);
}

void close_objective_result(void) {
    // exchange reads and clears in one step, so a count added by another thread meanwhile lands
    // either here or in the next objective, and is not lost.
    U32 failed = testFailLocal.exchange(0), passed = testPassLocal.exchange(0);
    // One failed step outweighs any number of passed ones. With no step at all neither total moves
    // and the row gets no result cell.
    if (failed != 0)
        LogFailResult();
    else if (passed != 0)
        LogPassResult();
    if (sr != NULL) fflush(sr);
}

void print_objective(test_conf_t* test_configuration_data) {
    print_rule('=', 64);
    printf("Objective of Testing = %s\n", test_configuration_data->test_objective);
    print_rule('=', 64);
    // Counted when announced, not when decided, so the total can exceed passes plus fails.
    ++totalTestCases;
    // The row is left open here; LogPassResult or LogFailResult adds the last cell and closes it.
    report("<tr>");
    report("<td> </td>");
    if (sr != NULL) fprintf(sr, "<td><font face= \"Calibri\">%s</font></td>", test_configuration_data->test_objective);
}

void restart_actual_file(void) {
    if (ac_fp != NULL) fclose(ac_fp);
    ac_fp = fopen(kActualFile, "w+");
}

void Compare(void) {
    printf("Comparing Two FILES\n");
    // Closing flushes what was recorded, so that the reopened file shows all of it. Afterwards
    // ac_fp is a read handle, and restart_actual_file is needed before new text can be recorded.
    if (ac_fp != NULL) fclose(ac_fp);
    FILE* expected = fopen(kExpectedFile, "r");
    ac_fp = fopen(kActualFile, "r");
    if (expected == NULL || ac_fp == NULL) {
        printf("\nError occurs in the file");
        if (expected != NULL) fclose(expected);
        return;
    }
    char header[kComparePiece] = "", actual[kComparePiece], line[kComparePiece];
    // The first piece of the recording names the block to look for. An empty recording matches
    // nothing, so the search below uses up the expected file and no result is recorded.
    if (fgets(header, sizeof header, ac_fp) == NULL) header[0] = '\0';
    while (fgets(line, sizeof line, expected) != NULL && strcmp(line, header) != 0) {}
    bool different = false;
    while (fgets(actual, sizeof actual, ac_fp) != NULL) {
        if (fgets(line, sizeof line, expected) == NULL)
            line[0] = '\0';  // the expected block ran out: nothing equals what is left
        printf("%s", line);
        printf("%s", actual);
        if (strcmp(line, actual) != 0) {
            printf("Files are different\n");
            different = true;
            break;
        }
        printf("Files are same\n");
    }
    // A difference fails even where the expected file has ended; otherwise the block must be
    // followed by the next "Test" header, and an expected file ending there gives no result.
    bool more = fgets(line, sizeof line, expected) != NULL;
    if (different) {
        printf("Test is Failed\n");
        testFailFunction();
    } else if (!more) {
    } else if (strncmp(line, "Test", 4) == 0) {
        printf("Test is Passed \n");
        testPassFuntion();
    } else {
        // The recording matched as far as it went, but the expected block has more lines.
        printf("Test is Failed \n");
        testFailFunction();
    }
    fclose(expected);
}

void write_report_head(void) {
    report("<HEAD>");
    report(
        "<center> <font size = \"6\" color =\"#6C339F\" ><U> <B>ATSC ADK AUTOMATION TEST RESULTS</B> "
        "</U></font></center>");
    report("</HEAD>");
    report("<BODY>");
    report("<table border=\"1\" class=\"nobrtable\" width=\"900\"i valign=\"top\">");
    report("<thead>");
    report("<th bgcolor=\"#E6E6FA\"><font face= \"helvetica, arial\">Components</font></th>");
    report("<th bgcolor=\"#E6E6FA\"><font face=\"helvetica, arial\">Test cases</font></th>");
    report("<th bgcolor=\"#E6E6FA\"> <font face=\"helvetica, arial\">Status</font></th>");
    report("</thead>");
    report("<tbody>");
    // This row stays open for completeAutomate, which writes the channel_search cell without a row
    // tag of its own.
    report("<tr>");
}

void write_report_tail(void) {
    report("</tbody>");
    report("</table>");
    report(
        "<br><br><center> <font size = \"5\"  color = \"#6C339F\"><u><B>TEST SUMMARY</B> </u></font> "
        "</br></br></center>");
    report("<TABLE border = \"1\" align =\"center\">");
    report("<thead>");
    report("<th bgcolor=\"#E6E6FA\"><font face= \"helvetica, arial\">Components </font></th>");
    report("<th bgcolor=\"#E6E6FA\"><font face= \"helvetica, arial\">Total Test Cases</font></th>");
    report("<th bgcolor=\"#E6E6FA\"><font face= \"helvetica, arial\">Pass</font> </th>");
    report("<th bgcolor=\"#E6E6FA\"><font face= \"helvetica, arial\">Fail</font> </th>");
    report("</thead>");
    report("<tbody>");
    report("<tr>");
    report("<td><font face= \"Calibri\">All Components</font></td>");
    if (sr != NULL) {
        fprintf(sr, "<td> %d</td>", totalTestCases);
        fprintf(sr, "<td> %d </td>", totalPass);
        fprintf(sr, "<td> %d</td>", totalFail);
    }
    report("</tr>");
    report("</tbody>");
    report("</table>");
    report("</BODY>\n");
    if (sr != NULL) fflush(sr);
}
