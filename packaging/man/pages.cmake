# What each program's manual page says of it alone, in English and German; the rest of the
# page is the same for all of them (alarms.1.in, alarms.de.1.in). Text lines stay within 78
# bytes, as mandoc -T lint wants them.
set(man_sequential_SUMMARY_EN "five alarms run one after another")
set(man_sequential_SUMMARY_DE "f\\(:unf Alarme, nacheinander")
set(man_sequential_HOW_EN [=[
.B alarms_sequential
runs the five alarms one after another on a single thread, the main thread:
an alarm begins to follow the clock only once the one before it has rung.
So alarms 3 and 4, due after @ALARMS_WAKE_3@ and @ALARMS_WAKE_4@ seconds, ring only after @ALARMS_WAKE_MAX@ seconds,
right after alarm 2.]=])
set(man_sequential_HOW_DE [=[
.B alarms_sequential
l\(:asst die f\(:unf Alarme nacheinander in einem einzigen Thread laufen,
dem Hauptthread:
Ein Alarm folgt der Uhr erst, wenn der vorige geklingelt hat.
So klingeln die Alarme 3 und 4, f\(:allig nach @ALARMS_WAKE_3@ und @ALARMS_WAKE_4@ Sekunden, erst nach
@ALARMS_WAKE_MAX@ Sekunden, gleich nach Alarm 2.]=])

set(man_threaded_SUMMARY_EN "five alarms in threads that nothing coordinates")
set(man_threaded_SUMMARY_DE "f\\(:unf Alarme in Threads ohne Sperre")
set(man_threaded_HOW_EN [=[
.B alarms_threaded
runs each alarm in a thread of its own, all five at once, with nothing to
coordinate their use of the screen.
Every alarm rings on time, but a redraw of one thread can land in the middle
of another's, and now and then a garbled screen stays on view: two status
lines one above the other, or digits of one line at the start of another.]=])
set(man_threaded_HOW_DE [=[
.B alarms_threaded
l\(:asst jeden Alarm in einem eigenen Thread laufen, alle f\(:unf zugleich,
und nichts ordnet, wann sie zeichnen.
Jeder Alarm klingelt p\(:unktlich, aber ein Thread kann mitten in die
Neuzeichnung eines anderen schreiben:
Ab und zu bleibt dann ein vermischter Bildschirm stehen, etwa zwei
Statuszeilen untereinander oder Ziffern einer Zeile am Anfang einer
anderen.]=])

set(man_locked_SUMMARY_EN "five alarms in threads that redraw under a lock")
set(man_locked_SUMMARY_DE "f\\(:unf Alarme in Threads, die unter einer Sperre zeichnen")
set(man_locked_HOW_EN [=[
.B alarms_locked
runs each alarm in a thread of its own, all five at once, and each redraw
takes a lock first and releases it when the line is whole: no other thread
draws in between.
So the screen always shows one whole status line, and every alarm rings on
time.]=])
set(man_locked_HOW_DE [=[
.B alarms_locked
l\(:asst jeden Alarm in einem eigenen Thread laufen, alle f\(:unf zugleich,
und jeder Thread nimmt vor jeder Neuzeichnung eine Sperre und gibt sie frei,
wenn die Zeile ganz ist:
Die Sperre sorgt daf\(:ur, dass kein anderer Thread dazwischen zeichnet.
So steht stets eine ganze Statuszeile auf dem Bildschirm, und jeder Alarm
klingelt p\(:unktlich.]=])

set(man_locked_wide_SUMMARY_EN "five alarms in locked threads, with 64-bit time values")
set(man_locked_wide_SUMMARY_DE "f\\(:unf Alarme unter Sperre, mit 64-Bit-Zeitwerten")
set(man_locked_wide_HOW_EN [=[
.B alarms_locked_wide
is
.B alarms_locked
with its time values held as 64-bit numbers instead of 32-bit ones: five
threads, each redraw under a lock, every alarm on time.
It shows the same picture.]=])
set(man_locked_wide_HOW_DE [=[
.B alarms_locked_wide
ist
.B alarms_locked
mit 64-Bit-Zeitwerten statt 32-Bit-Zeitwerten: f\(:unf Threads, jede
Neuzeichnung unter einer Sperre, jeder Alarm p\(:unktlich.
Der Bildschirm sieht genauso aus.]=])
