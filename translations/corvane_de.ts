<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>corvane</name>
    <message>
        <source>Attention!</source>
        <translation>Achtung!</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Problem Occurred</source>
        <translation>Ein Problem ist aufgetreten</translation>
    </message>
</context>
<context>
    <name>corvane::app::MainWindow</name>
    <message>
        <source>Main</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Privacy</source>
        <translation>Privatsphäre</translation>
    </message>
    <message>
        <source>QoS</source>
        <translation>QoS</translation>
    </message>
    <message>
        <source>Diagnostics</source>
        <translation>Diagnose</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Seiten</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>S&amp;chließen</translation>
    </message>
    <message>
        <source>End the program (Escape)</source>
        <translation>Das Programm beenden (Esc)</translation>
    </message>
    <message>
        <source>Link</source>
        <translation>Verbindung</translation>
    </message>
</context>
<context>
    <name>corvane::diagnostics</name>
    <message>
        <source>Before you can perform printer-related tasks such as page setup or printing a document, you need to install a printer.</source>
        <translation>Bevor Sie drucken oder eine Seite einrichten können, müssen Sie einen Drucker installieren.</translation>
    </message>
    <message>
        <source>Please select a device first by clicking on it.</source>
        <translation>Bitte wählen Sie zuerst ein Gerät aus, indem Sie es anklicken.</translation>
    </message>
    <message>
        <source>A Password for this device has been entered. 
Are you sure you want to delete it?</source>
        <translation>Für dieses Gerät wurde ein Kennwort eingegeben.
Möchten Sie es wirklich löschen?</translation>
    </message>
    <message>
        <source>Diagnostics report</source>
        <translation>Diagnosebericht</translation>
    </message>
</context>
<context>
    <name>corvane::diagnostics::DiagnosticsPage</name>
    <message>
        <source>Device</source>
        <translation>Gerät</translation>
    </message>
    <message>
        <source>MAC Address</source>
        <translation>MAC-Adresse</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Kennwort</translation>
    </message>
    <message>
        <source>Rate (Mbps)</source>
        <translation>Rate (Mbit/s)</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>Netzwerk</translation>
    </message>
    <message>
        <source>Last Seen</source>
        <translation>Zuletzt gesehen</translation>
    </message>
    <message>
        <source>Vendor</source>
        <translation>Hersteller</translation>
    </message>
    <message>
        <source>Firmware</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>Sent</source>
        <translation>Gesendet</translation>
    </message>
    <message>
        <source>Misses</source>
        <translation>Ausfälle</translation>
    </message>
    <message>
        <source>Drops</source>
        <translation>Verworfen</translation>
    </message>
    <message>
        <source>Fails</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Hi Rate</source>
        <translation>Höchste Rate</translation>
    </message>
    <message>
        <source>Low Rate</source>
        <translation>Niedrigste Rate</translation>
    </message>
    <message>
        <source>This computer and its adapters</source>
        <translation>Dieser Computer und seine Adapter</translation>
    </message>
    <message>
        <source>What the report says about this computer, its network cards and adapters</source>
        <translation>Was der Bericht über diesen Computer, seine Netzwerkkarten und Adapter sagt</translation>
    </message>
    <message>
        <source>Device history</source>
        <translation>Geräteverlauf</translation>
    </message>
    <message>
        <source>Every device this computer has seen, with when and where it was seen last</source>
        <translation>Jedes Gerät, das dieser Computer gesehen hat, mit Zeit und Ort der letzten Sichtung</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>Forget the selected device and its password</source>
        <translation>Das ausgewählte Gerät und sein Kennwort vergessen</translation>
    </message>
    <message>
        <source>&amp;Save Report...</source>
        <translation>Bericht &amp;speichern...</translation>
    </message>
    <message>
        <source>Write the diagnostics report to a file</source>
        <translation>Den Diagnosebericht in eine Datei schreiben</translation>
    </message>
    <message>
        <source>&amp;Print Report</source>
        <translation>Bericht &amp;drucken</translation>
    </message>
    <message>
        <source>Print the diagnostics report on the default printer</source>
        <translation>Den Diagnosebericht auf dem Standarddrucker drucken</translation>
    </message>
    <message>
        <source>Remote device &amp;history (log)</source>
        <translation>Verlauf der entfernten &amp;Geräte (Protokoll)</translation>
    </message>
    <message>
        <source>Building the report...</source>
        <translation>Der Bericht wird erstellt ...</translation>
    </message>
    <message>
        <source>Building the diagnostics report</source>
        <translation>Diagnosebericht erstellen</translation>
    </message>
</context>
<context>
    <name>corvane::diagnostics::LinkPage</name>
    <message numerus="yes">
        <source>%1 Mbit/s, %2 bits per carrier on average, %n tone-map slot(s)</source>
        <translation>
            <numerusform>%1 Mbit/s, im Mittel %2 Bits je Träger, %n Tone-Map-Slot</numerusform>
            <numerusform>%1 Mbit/s, im Mittel %2 Bits je Träger, %n Tone-Map-Slots</numerusform>
        </translation>
    </message>
    <message>
        <source>&amp;Refresh</source>
        <translation>&amp;Aktualisieren</translation>
    </message>
    <message>
        <source>&amp;Save as PNG...</source>
        <translation>Als PNG &amp;speichern...</translation>
    </message>
    <message>
        <source>Station:</source>
        <translation>Station:</translation>
    </message>
    <message>
        <source>Transmit</source>
        <translation>Senden</translation>
    </message>
    <message>
        <source>Receive</source>
        <translation>Empfangen</translation>
    </message>
    <message>
        <source>Frequency (MHz)</source>
        <translation>Frequenz (MHz)</translation>
    </message>
    <message>
        <source>Bits per carrier</source>
        <translation>Bits je Träger</translation>
    </message>
    <message>
        <source>Tone maps</source>
        <translation>Tone-Maps</translation>
    </message>
    <message>
        <source>Choose a station and press Refresh.</source>
        <translation>Wählen Sie eine Station und klicken Sie auf „Aktualisieren“.</translation>
    </message>
    <message>
        <source>Counter</source>
        <translation>Zähler</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>No HomePlug AV station is listed on this card yet.</source>
        <translation>Auf dieser Karte ist noch keine HomePlug-AV-Station aufgeführt.</translation>
    </message>
    <message>
        <source>Choose a station first. Stations appear here once a scan has listed them.</source>
        <translation>Wählen Sie zuerst eine Station. Stationen erscheinen hier, sobald ein Suchlauf sie gefunden hat.</translation>
    </message>
    <message>
        <source>Reading the tone maps of %1...</source>
        <translation>Die Tone-Maps von %1 werden gelesen ...</translation>
    </message>
    <message>
        <source>Tone maps of the link to %1</source>
        <translation>Tone-Maps der Verbindung zu %1</translation>
    </message>
    <message>
        <source>Transmit: %1
Receive: %2</source>
        <translation>Senden: %1
Empfangen: %2</translation>
    </message>
    <message numerus="yes">
        <source>Read in %n exchange(s) with the local adapter.</source>
        <translation>
            <numerusform>In %n Austausch mit dem lokalen Adapter gelesen.</numerusform>
            <numerusform>In %n Austauschen mit dem lokalen Adapter gelesen.</numerusform>
        </translation>
    </message>
    <message>
        <source>The adapter gave no counters</source>
        <translation>Der Adapter lieferte keine Zähler</translation>
    </message>
    <message>
        <source>Frames acknowledged</source>
        <translation>Frames bestätigt</translation>
    </message>
    <message>
        <source>Frames collided</source>
        <translation>Frames kollidiert</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>Frames failed</source>
        <translation>Frames fehlgeschlagen</translation>
    </message>
    <message>
        <source>Blocks passed</source>
        <translation>Blöcke übertragen</translation>
    </message>
    <message>
        <source>Blocks failed</source>
        <translation>Blöcke fehlgeschlagen</translation>
    </message>
    <message>
        <source>The plot could not be saved as %1. Check that the folder exists and that you may write there.</source>
        <translation>Die Grafik konnte nicht als %1 gespeichert werden. Prüfen Sie, ob der Ordner existiert und Sie dort schreiben dürfen.</translation>
    </message>
    <message>
        <source>Res&amp;tart</source>
        <translation>&amp;Neu starten</translation>
    </message>
    <message>
        <source>Restart the chosen station, or the local adapter when no station is chosen; its settings are kept</source>
        <translation>Die gewählte Station neu starten, oder den lokalen Adapter, wenn keine Station gewählt ist; seine Einstellungen bleiben erhalten</translation>
    </message>
    <message>
        <source>Restart the adapter</source>
        <translation>Den Adapter neu starten</translation>
    </message>
    <message>
        <source>&amp;Factory Settings...</source>
        <translation>&amp;Werkseinstellungen...</translation>
    </message>
    <message>
        <source>Return the local adapter to its factory settings and the public network</source>
        <translation>Den lokalen Adapter auf seine Werkseinstellungen und das öffentliche Netzwerk zurücksetzen</translation>
    </message>
    <message>
        <source>Factory settings of the local adapter</source>
        <translation>Werkseinstellungen des lokalen Adapters</translation>
    </message>
    <message>
        <source>the local adapter</source>
        <translation>den lokalen Adapter</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>Neustart</translation>
    </message>
    <message>
        <source>Restarting %1...</source>
        <translation>%1 wird neu gestartet ...</translation>
    </message>
    <message>
        <source>The local adapter leaves your private network and returns to the public factory network &quot;HomePlugAV&quot;. Adapters that stay on your private network no longer reach it.

Restore the factory settings?</source>
        <translation>Der lokale Adapter verlässt Ihr privates Netzwerk und kehrt in das öffentliche Werksnetzwerk „HomePlugAV“ zurück. Adapter, die in Ihrem privaten Netzwerk bleiben, erreichen ihn nicht mehr.

Werkseinstellungen wiederherstellen?</translation>
    </message>
    <message>
        <source>Factory settings</source>
        <translation>Werkseinstellungen</translation>
    </message>
    <message>
        <source>Restoring the factory settings of the local adapter...</source>
        <translation>Die Werkseinstellungen des lokalen Adapters werden wiederhergestellt ...</translation>
    </message>
    <message>
        <source>No HomePlug AV adapter is connected to this card.</source>
        <translation>An dieser Karte ist kein HomePlug-AV-Adapter angeschlossen.</translation>
    </message>
    <message>
        <source>%1: done, the adapter answered again (firmware %2).</source>
        <translation>%1: erledigt, der Adapter antwortet wieder (Firmware %2).</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>Stop reading the tone maps</source>
        <translation>Das Lesen der Tone-Maps abbrechen</translation>
    </message>
    <message>
        <source>Reading the tone maps of %1</source>
        <translation>Tone-Maps von %1 lesen</translation>
    </message>
    <message>
        <source>Cancelling the reading...</source>
        <translation>Das Lesen wird abgebrochen ...</translation>
    </message>
    <message>
        <source>Reading cancelled.</source>
        <translation>Lesen abgebrochen.</translation>
    </message>
    <message>
        <source>Press Refresh to read the tone maps of %1.</source>
        <translation>Drücken Sie „Aktualisieren“, um die Tone-Maps von %1 zu lesen.</translation>
    </message>
    <message>
        <source>Station</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>Read the tone maps and counters of the chosen station</source>
        <translation>Die Tone-Maps und Zähler der gewählten Station lesen</translation>
    </message>
    <message>
        <source>Save the plot as a PNG image</source>
        <translation>Die Grafik als PNG-Bild speichern</translation>
    </message>
    <message>
        <source>Rates</source>
        <translation>Datenraten</translation>
    </message>
    <message>
        <source>Counters</source>
        <translation>Zähler</translation>
    </message>
</context>
<context>
    <name>corvane::link</name>
    <message>
        <source>Another operation is in progress. Please wait until it has finished.</source>
        <translation>Ein anderer Vorgang läuft gerade. Bitte warten Sie, bis er beendet ist.</translation>
    </message>
    <message>
        <source>Only members of the group &quot;%1&quot; may capture on the network cards. Join it with
  sudo adduser $USER %1
then log out and log in again.</source>
        <translation>Nur Mitglieder der Gruppe „%1“ dürfen auf den Netzwerkkarten mitschneiden. Treten Sie ihr bei mit
  sudo adduser $USER %1
und melden Sie sich dann ab und wieder an.</translation>
    </message>
    <message>
        <source>The capture helper has no capture capability yet. Give it the one it needs, once:
  sudo setcap cap_net_raw+ep %1</source>
        <translation>Der Mitschnitt-Helfer hat noch keine Berechtigung zum Mitschneiden. Geben Sie ihm einmalig die nötige:
  sudo setcap cap_net_raw+ep %1</translation>
    </message>
    <message>
        <source>No capture helper is installed. Run the program as root, or give it the capture capability:
  sudo setcap cap_net_raw+ep %1</source>
        <translation>Es ist kein Mitschnitt-Helfer installiert. Starten Sie das Programm als root oder geben Sie ihm die Berechtigung zum Mitschneiden:
  sudo setcap cap_net_raw+ep %1</translation>
    </message>
    <message>
        <source>join the group %1 (sudo adduser $USER %1), then log in again</source>
        <translation>der Gruppe %1 beitreten (sudo adduser $USER %1), dann neu anmelden</translation>
    </message>
    <message>
        <source>once: sudo setcap cap_net_raw+ep %1</source>
        <translation>einmalig: sudo setcap cap_net_raw+ep %1</translation>
    </message>
    <message>
        <source>run as root, or once: sudo setcap cap_net_raw+ep %1</source>
        <translation>als root starten oder einmalig: sudo setcap cap_net_raw+ep %1</translation>
    </message>
</context>
<context>
    <name>corvane::qos</name>
    <message>
        <source>Enter an IP address as four numbers from 0 to 255 separated by dots, such as 192.168.1.20.</source>
        <translation>Geben Sie eine IP-Adresse als vier Zahlen von 0 bis 255 mit Punkten dazwischen ein, z. B. 192.168.1.20.</translation>
    </message>
    <message>
        <source>Enter a MAC address as six pairs of hexadecimal digits separated by colons, such as 00:B0:52:12:34:56.</source>
        <translation>Geben Sie eine MAC-Adresse als sechs Paare hexadezimaler Ziffern mit Doppelpunkten dazwischen ein, z. B. 00:B0:52:12:34:56.</translation>
    </message>
    <message>
        <source>No rule sent: int6krule is not in the Toolkit folder</source>
        <translation>Keine Regel gesendet: int6krule fehlt im Toolkit-Ordner</translation>
    </message>
    <message>
        <source>Refresh %1</source>
        <translation>Aktualisiere %1</translation>
    </message>
    <message>
        <source>Setting %1</source>
        <translation>Setze %1</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Hoch</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>Mittel</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Niedrig</translation>
    </message>
</context>
<context>
    <name>corvane::qos::QosPage</name>
    <message>
        <source>Local host MAC address:</source>
        <translation>MAC-Adresse dieses Computers:</translation>
    </message>
    <message>
        <source>Set by &amp;IP</source>
        <translation>Nach &amp;IP festlegen</translation>
    </message>
    <message>
        <source>Give priorities to computers by their IP address</source>
        <translation>Computern Prioritäten nach ihrer IP-Adresse geben</translation>
    </message>
    <message>
        <source>Set by &amp;MAC</source>
        <translation>Nach &amp;MAC festlegen</translation>
    </message>
    <message>
        <source>Give priorities to devices by their MAC address</source>
        <translation>Geräten Prioritäten nach ihrer MAC-Adresse geben</translation>
    </message>
    <message>
        <source>Priorities by IP address</source>
        <translation>Prioritäten nach IP-Adresse</translation>
    </message>
    <message>
        <source>The priority of each IP address; select one to change or delete it</source>
        <translation>Die Priorität jeder IP-Adresse; wählen Sie eine aus, um sie zu ändern oder zu löschen</translation>
    </message>
    <message>
        <source>Priorities by MAC address</source>
        <translation>Prioritäten nach MAC-Adresse</translation>
    </message>
    <message>
        <source>The priority of each MAC address; select one to change or delete it</source>
        <translation>Die Priorität jeder MAC-Adresse; wählen Sie eine aus, um sie zu ändern oder zu löschen</translation>
    </message>
    <message>
        <source>IP a&amp;ddress:</source>
        <translation>IP-A&amp;dresse:</translation>
    </message>
    <message>
        <source>An IPv4 address such as 192.168.1.20</source>
        <translation>Eine IPv4-Adresse wie 192.168.1.20</translation>
    </message>
    <message>
        <source>MAC a&amp;ddress:</source>
        <translation>MAC-A&amp;dresse:</translation>
    </message>
    <message>
        <source>A MAC address such as 00:B0:52:00:00:11</source>
        <translation>Eine MAC-Adresse wie 00:B0:52:00:00:11</translation>
    </message>
    <message>
        <source>The priority the address gets</source>
        <translation>Die Priorität, die die Adresse erhält</translation>
    </message>
    <message>
        <source>&amp;Add/Modify</source>
        <translation>&amp;Hinzufügen/Ändern</translation>
    </message>
    <message>
        <source>Add an address with a priority, or change the selected one</source>
        <translation>Eine Adresse mit Priorität hinzufügen oder die ausgewählte ändern</translation>
    </message>
    <message>
        <source>De&amp;lete</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>Delete the selected address from the list</source>
        <translation>Die ausgewählte Adresse aus der Liste löschen</translation>
    </message>
    <message>
        <source>C&amp;onfirm</source>
        <translation>&amp;Bestätigen</translation>
    </message>
    <message>
        <source>Keep the address and priority entered</source>
        <translation>Die eingegebene Adresse und Priorität übernehmen</translation>
    </message>
    <message>
        <source>Ca&amp;ncel</source>
        <translation>Abbr&amp;echen</translation>
    </message>
    <message>
        <source>Leave the list as it was</source>
        <translation>Die Liste unverändert lassen</translation>
    </message>
    <message>
        <source>Priority setting</source>
        <translation>Priorität festlegen</translation>
    </message>
    <message>
        <source>P&amp;riority:</source>
        <translation>P&amp;riorität:</translation>
    </message>
    <message>
        <source>Progress of applying the priorities</source>
        <translation>Fortschritt beim Übernehmen der Prioritäten</translation>
    </message>
    <message>
        <source>A&amp;pply</source>
        <translation>&amp;Übernehmen</translation>
    </message>
    <message>
        <source>Send the priorities to the powerline devices</source>
        <translation>Die Prioritäten an die Powerline-Geräte senden</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP-Adresse</translation>
    </message>
    <message>
        <source>MAC Address</source>
        <translation>MAC-Adresse</translation>
    </message>
    <message>
        <source>Priority</source>
        <translation>Priorität</translation>
    </message>
    <message>
        <source>Applying the priorities</source>
        <translation>Prioritäten anwenden</translation>
    </message>
</context>
<context>
    <name>corvane::security</name>
    <message>
        <source>The Password typically appears as a number and letter code, in groups of four, separated by dashes.

(ie QM3T-WD7P-HN5C-RVJ9)
It is found on the device or packaging.</source>
        <translation>Das Kennwort ist meist ein Code aus Ziffern und Buchstaben in Vierergruppen, durch Bindestriche getrennt.

(z. B. QM3T-WD7P-HN5C-RVJ9)
Sie finden es auf dem Gerät oder der Verpackung.</translation>
    </message>
    <message>
        <source>Please select a device first by clicking on it.</source>
        <translation>Bitte wählen Sie zuerst ein Gerät aus, indem Sie es anklicken.</translation>
    </message>
    <message>
        <source>Device was not detected.
Make sure it is plugged in and try again.</source>
        <translation>Das Gerät wurde nicht gefunden.
Prüfen Sie, ob es eingesteckt ist, und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Device was added to your network.</source>
        <translation>Das Gerät wurde Ihrem Netzwerk hinzugefügt.</translation>
    </message>
    <message>
        <source>Password Verified as correct.</source>
        <translation>Das Kennwort wurde als richtig bestätigt.</translation>
    </message>
    <message>
        <source>A Device With The Entered Password Was Not Detected. 
Please Check The Password and Check Your Device Connection.</source>
        <translation>Es wurde kein Gerät mit dem eingegebenen Kennwort gefunden.
Bitte prüfen Sie das Kennwort und die Verbindung des Geräts.</translation>
    </message>
    <message>
        <source>Please enter another name.</source>
        <translation>Bitte geben Sie einen anderen Namen ein.</translation>
    </message>
    <message>
        <source>Please enter a Password.</source>
        <translation>Bitte geben Sie ein Kennwort ein.</translation>
    </message>
    <message>
        <source>Network Name Setting </source>
        <translation>Netzwerkname festlegen</translation>
    </message>
    <message>
        <source>Local network set to &apos;%1&apos;</source>
        <translation>Lokales Netzwerk auf „%1“ gesetzt</translation>
    </message>
    <message>
        <source>Unable to complete the command.</source>
        <translation>Der Befehl konnte nicht ausgeführt werden.</translation>
    </message>
    <message>
        <source>Setting the network name on the devices whose password has been entered
This may take few seconds....Click on &apos;Ok&apos; button.</source>
        <translation>Der Netzwerkname wird auf den Geräten gesetzt, deren Kennwort eingegeben wurde.
Das kann einige Sekunden dauern. Klicken Sie auf „OK“.</translation>
    </message>
    <message>
        <source>All Devices are successfully added to the network.</source>
        <translation>Alle Geräte wurden dem Netzwerk hinzugefügt.</translation>
    </message>
    <message>
        <source>Some Devices could not be added to your network.
%1</source>
        <translation>Einige Geräte konnten Ihrem Netzwerk nicht hinzugefügt werden.
%1</translation>
    </message>
    <message>
        <source>The adapter on this computer has not answered yet. Please click again in a few seconds.</source>
        <translation>Der Adapter an diesem Computer hat noch nicht geantwortet. Bitte klicken Sie in einigen Sekunden erneut.</translation>
    </message>
    <message>
        <source>No new device joined your network.
Please check the password and that the device is plugged in.</source>
        <translation>Kein neues Gerät ist Ihrem Netzwerk beigetreten.
Bitte prüfen Sie das Kennwort und ob das Gerät eingesteckt ist.</translation>
    </message>
    <message>
        <source>Looking for the device %1</source>
        <translation>Das Gerät %1 wird gesucht</translation>
    </message>
    <message>
        <source>Checking the password of %1 (form %2 of %3)</source>
        <translation>Das Kennwort von %1 wird geprüft (Schreibweise %2 von %3)</translation>
    </message>
    <message>
        <source>Looking for the device with this password (form %1 of %2)</source>
        <translation>Das Gerät mit diesem Kennwort wird gesucht (Schreibweise %1 von %2)</translation>
    </message>
    <message>
        <source>Putting %1 on the network</source>
        <translation>%1 wird in das Netzwerk aufgenommen</translation>
    </message>
    <message>
        <source>Putting the local device back on its network</source>
        <translation>Das lokale Gerät wird wieder in sein Netzwerk gesetzt</translation>
    </message>
    <message>
        <source>Sending the network key to the device with this password</source>
        <translation>Der Netzwerkschlüssel wird an das Gerät mit diesem Kennwort gesendet</translation>
    </message>
    <message>
        <source>Waiting for the device to join the network</source>
        <translation>Warten, bis das Gerät dem Netzwerk beitritt</translation>
    </message>
    <message>
        <source>Storing the password of %1</source>
        <translation>Das Kennwort von %1 wird gespeichert</translation>
    </message>
    <message>
        <source>Set Device Password</source>
        <translation>Gerätekennwort festlegen</translation>
    </message>
    <message>
        <source>Add Device to Network</source>
        <translation>Gerät zum Netzwerk hinzufügen</translation>
    </message>
    <message>
        <source>Setting the network name was cancelled.
Joined the network: %1
Could not be added: %2
Not tried: %3</source>
        <translation>Das Festlegen des Netzwerknamens wurde abgebrochen.
Dem Netzwerk beigetreten: %1
Nicht hinzugefügt: %2
Nicht versucht: %3</translation>
    </message>
    <message>
        <source>Setting the network name on %1 (%2 of %3)</source>
        <translation>Der Netzwerkname wird auf %1 festgelegt (%2 von %3)</translation>
    </message>
    <message>
        <source>Setting the network name on the local device</source>
        <translation>Der Netzwerkname wird auf dem lokalen Gerät festgelegt</translation>
    </message>
    <message>
        <source>Waiting for the devices to join the network</source>
        <translation>Warten, bis die Geräte dem Netzwerk beitreten</translation>
    </message>
    <message>
        <source>Set Local Device Only</source>
        <translation>Nur lokales Gerät festlegen</translation>
    </message>
    <message>
        <source>Set All Devices</source>
        <translation>Alle Geräte festlegen</translation>
    </message>
    <message>
        <source>Public Network Name</source>
        <translation>Name des öffentlichen Netzwerks</translation>
    </message>
    <message>
        <source>Asking the local device for its kind</source>
        <translation>Das lokale Gerät wird nach seiner Art gefragt</translation>
    </message>
</context>
<context>
    <name>corvane::security::AddDeviceDialog</name>
    <message>
        <source>Add Device to Network</source>
        <translation>Gerät zum Netzwerk hinzufügen</translation>
    </message>
    <message>
        <source>as printed on the device</source>
        <translation>wie auf dem Gerät aufgedruckt</translation>
    </message>
    <message>
        <source>The name the device gets in the list, up to %1 characters</source>
        <translation>Der Name des Geräts in der Liste, bis zu %1 Zeichen</translation>
    </message>
    <message>
        <source>Device &amp;name:</source>
        <translation>Geräte&amp;name:</translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation>&amp;Kennwort:</translation>
    </message>
    <message>
        <source>&quot;%1&quot; added to the network</source>
        <translation>„%1“ wurde zum Netzwerk hinzugefügt</translation>
    </message>
    <message>
        <source>Adding &quot;%1&quot; cancelled</source>
        <translation>Hinzufügen von „%1“ abgebrochen</translation>
    </message>
    <message>
        <source>No device was added</source>
        <translation>Es wurde kein Gerät hinzugefügt</translation>
    </message>
</context>
<context>
    <name>corvane::security::DeviceDialog</name>
    <message>
        <source>The device password printed on the device, such as QM3T-WD7P-HN5C-RVJ9</source>
        <translation>Das auf dem Gerät aufgedruckte Gerätekennwort, z. B. QM3T-WD7P-HN5C-RVJ9</translation>
    </message>
    <message>
        <source>O&amp;K</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>Use the password entered</source>
        <translation>Das eingegebene Kennwort verwenden</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>Close without changing anything</source>
        <translation>Schließen, ohne etwas zu ändern</translation>
    </message>
</context>
<context>
    <name>corvane::security::PasswordDialog</name>
    <message>
        <source>Set Device Password</source>
        <translation>Gerätekennwort festlegen</translation>
    </message>
    <message>
        <source>Device:</source>
        <translation>Gerät:</translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation>&amp;Kennwort:</translation>
    </message>
    <message>
        <source>Password of %1 stored</source>
        <translation>Kennwort von %1 gespeichert</translation>
    </message>
    <message>
        <source>Password of %1 verified</source>
        <translation>Kennwort von %1 bestätigt</translation>
    </message>
    <message>
        <source>Password of %1 refused by the device</source>
        <translation>Kennwort von %1 vom Gerät abgelehnt</translation>
    </message>
    <message>
        <source>Password check of %1 cancelled</source>
        <translation>Kennwortprüfung von %1 abgebrochen</translation>
    </message>
    <message>
        <source>%1 was not detected</source>
        <translation>%1 wurde nicht gefunden</translation>
    </message>
</context>
<context>
    <name>corvane::security::PrivacyPage</name>
    <message>
        <source>Use this screen to create a Private Network that provides you with extra security.</source>
        <translation>Hier richten Sie ein privates Netzwerk ein, das Ihnen zusätzliche Sicherheit bietet.</translation>
    </message>
    <message>
        <source>Do not share the network name with others you do not want to be part of this network.</source>
        <translation>Geben Sie den Netzwerknamen niemandem weiter, der nicht zu diesem Netzwerk gehören soll.</translation>
    </message>
    <message>
        <source>OR</source>
        <translation>ODER</translation>
    </message>
    <message>
        <source>After setting the name above, choose how it will be applied below:</source>
        <translation>Wählen Sie nach dem Festlegen des Namens aus, wie er angewendet wird:</translation>
    </message>
    <message>
        <source>Only the device attached to this computer (the Local Device).
(Isolates this computer from others):</source>
        <translation>Nur das Gerät an diesem Computer (das lokale Gerät).
(Trennt diesen Computer von den anderen):</translation>
    </message>
    <message>
        <source>ALL devices whose Password has been entered.
(They communicate together but are isolated from devices with a different network name)</source>
        <translation>ALLE Geräte, deren Kennwort eingegeben wurde.
(Sie verbinden sich miteinander, aber nicht mit Geräten eines anderen Netzwerknamens)</translation>
    </message>
    <message>
        <source>Private Network Name</source>
        <translation>Name des privaten Netzwerks</translation>
    </message>
    <message>
        <source>Private network name</source>
        <translation>Name des privaten Netzwerks</translation>
    </message>
    <message>
        <source>4 to 24 plain ASCII characters; every device of the network gets the same name</source>
        <translation>4 bis 24 einfache ASCII-Zeichen; jedes Gerät des Netzwerks erhält denselben Namen</translation>
    </message>
    <message>
        <source>&amp;Use Default (Public Network)</source>
        <translation>&amp;Standard verwenden (öffentliches Netzwerk)</translation>
    </message>
    <message>
        <source>Put the public network&apos;s name in the box</source>
        <translation>Den Namen des öffentlichen Netzwerks eintragen</translation>
    </message>
    <message>
        <source>Place On This Network</source>
        <translation>In dieses Netzwerk aufnehmen</translation>
    </message>
    <message>
        <source>Set &amp;Local Device Only</source>
        <translation>Nur &amp;lokales Gerät setzen</translation>
    </message>
    <message>
        <source>Put only the adapter cabled to this computer on the network</source>
        <translation>Nur den mit diesem Computer verbundenen Adapter in das Netzwerk aufnehmen</translation>
    </message>
    <message>
        <source>Set &amp;All Devices</source>
        <translation>&amp;Alle Geräte setzen</translation>
    </message>
    <message>
        <source>Put every device whose password you entered on the network</source>
        <translation>Jedes Gerät, dessen Kennwort Sie eingegeben haben, in das Netzwerk aufnehmen</translation>
    </message>
    <message>
        <source>The network name could not be set on the local device</source>
        <translation>Der Netzwerkname konnte auf dem lokalen Gerät nicht festgelegt werden</translation>
    </message>
    <message>
        <source>Setting the network name &quot;%1&quot; was cancelled: %2 of %3 devices on the network, %4 not tried</source>
        <translation>Festlegen des Netzwerknamens „%1“ abgebrochen: %2 von %3 Geräten im Netzwerk, %4 nicht versucht</translation>
    </message>
    <message>
        <source>Network name &quot;%1&quot; set on %2 of %3 devices</source>
        <translation>Netzwerkname „%1“ auf %2 von %3 Geräten festgelegt</translation>
    </message>
</context>
<context>
    <name>corvane::ui</name>
    <message>
        <source>Device Type</source>
        <translation>Gerätetyp</translation>
    </message>
    <message>
        <source>MAC Address</source>
        <translation>MAC-Adresse</translation>
    </message>
    <message>
        <source>--- not entered ---</source>
        <translation>--- nicht eingegeben ---</translation>
    </message>
    <message>
        <source>Scanning</source>
        <translation>Suchlauf</translation>
    </message>
</context>
<context>
    <name>corvane::ui::AboutPage</name>
    <message>
        <source>Released: %1</source>
        <translation>Veröffentlicht: %1</translation>
    </message>
    <message>
        <source>Open the maker&apos;s web site in your browser</source>
        <translation>Die Website des Herstellers im Browser öffnen</translation>
    </message>
    <message>
        <source>&amp;Web site:</source>
        <translation>&amp;Website:</translation>
    </message>
    <message>
        <source>&amp;AutoScan</source>
        <translation>&amp;Automatische Suche</translation>
    </message>
    <message>
        <source>Look for devices every few seconds while the Main page is shown (for this run only)</source>
        <translation>Alle paar Sekunden nach Geräten suchen, solange die Startseite angezeigt wird (nur für diesen Programmlauf)</translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Einstellungen</translation>
    </message>
</context>
<context>
    <name>corvane::ui::MainPage</name>
    <message>
        <source>C&amp;onnect</source>
        <translation>&amp;Verbinden</translation>
    </message>
    <message>
        <source>Work with the network of the adapter selected in the list above</source>
        <translation>Mit dem Netzwerk des oben ausgewählten Adapters arbeiten</translation>
    </message>
    <message>
        <source>&amp;Upgrade Firmware...</source>
        <translation>&amp;Firmware aktualisieren...</translation>
    </message>
    <message>
        <source>Load new firmware into the adapter cabled to this computer</source>
        <translation>Neue Firmware in den mit diesem Computer verbundenen Adapter laden</translation>
    </message>
    <message>
        <source>&amp;Rename</source>
        <translation>&amp;Umbenennen</translation>
    </message>
    <message>
        <source>Give the selected device a name of up to %1 characters (F2)</source>
        <translation>Dem ausgewählten Gerät einen Namen mit bis zu %1 Zeichen geben (F2)</translation>
    </message>
    <message>
        <source>Enter &amp;Password...</source>
        <translation>&amp;Kennwort eingeben...</translation>
    </message>
    <message>
        <source>Enter the device password printed on the selected device</source>
        <translation>Das auf dem ausgewählten Gerät aufgedruckte Gerätekennwort eingeben</translation>
    </message>
    <message>
        <source>&amp;Add...</source>
        <translation>&amp;Hinzufügen...</translation>
    </message>
    <message>
        <source>Add another device to your network by its device password</source>
        <translation>Ein weiteres Gerät über sein Gerätekennwort zu Ihrem Netzwerk hinzufügen</translation>
    </message>
    <message>
        <source>&amp;Scan</source>
        <translation>&amp;Suchen</translation>
    </message>
    <message>
        <source>Look for adapters and devices now (F5)</source>
        <translation>Jetzt nach Adaptern und Geräten suchen (F5)</translation>
    </message>
    <message>
        <source>&amp;Local devices on your computer:</source>
        <translation>&amp;Lokale Geräte an Ihrem Computer:</translation>
    </message>
    <message>
        <source>Local devices</source>
        <translation>Lokale Geräte</translation>
    </message>
    <message>
        <source>The powerline adapters cabled to this computer&apos;s network cards</source>
        <translation>Die Powerline-Adapter an den Netzwerkkarten dieses Computers</translation>
    </message>
    <message>
        <source>Powerline devices</source>
        <translation>Powerline-Geräte</translation>
    </message>
    <message>
        <source>The devices on the network of the selected adapter; click a selected name or press F2 to rename it</source>
        <translation>Die Geräte im Netzwerk des ausgewählten Adapters; klicken Sie auf einen ausgewählten Namen oder drücken Sie F2, um ihn umzubenennen</translation>
    </message>
    <message>
        <source>Connected to %1</source>
        <translation>Verbunden mit %1</translation>
    </message>
    <message>
        <source>HomePlug adapter NOT DETECTED</source>
        <translation>HomePlug-Adapter NICHT GEFUNDEN</translation>
    </message>
    <message>
        <source>1 Powerline Device detected:</source>
        <translation>1 Powerline-Gerät gefunden:</translation>
    </message>
    <message>
        <source>%1 Powerline Devices detected:</source>
        <translation>%1 Powerline-Geräte gefunden:</translation>
    </message>
    <message>
        <source>Please enter a name for the device.</source>
        <translation>Bitte geben Sie einen Namen für das Gerät ein.</translation>
    </message>
    <message>
        <source>%1 renamed to &quot;%2&quot;</source>
        <translation>%1 umbenannt in „%2“</translation>
    </message>
    <message>
        <source>Firmware of %1 upgraded</source>
        <translation>Firmware von %1 aktualisiert</translation>
    </message>
    <message>
        <source>Firmware upgrade of %1 failed</source>
        <translation>Firmware-Aktualisierung von %1 fehlgeschlagen</translation>
    </message>
    <message>
        <source>Firmware upgrade of %1 stopped</source>
        <translation>Firmware-Aktualisierung von %1 abgebrochen</translation>
    </message>
    <message>
        <source>%1...</source>
        <translation>%1 ...</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>&amp;Link Quality...</source>
        <translation>&amp;Verbindungsqualität...</translation>
    </message>
    <message>
        <source>Two devices claim to be the adapter</source>
        <translation>Zwei Geräte melden sich als Adapter</translation>
    </message>
</context>
<context>
    <name>corvane::ui::OperationDialog</name>
    <message>
        <source>Please wait...</source>
        <translation>Bitte warten ...</translation>
    </message>
    <message>
        <source>Working</source>
        <translation>In Arbeit</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>Stop at the next point where stopping leaves the devices as they should be</source>
        <translation>An der nächsten Stelle anhalten, an der die Geräte dabei in Ordnung bleiben</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>Wird angehalten ...</translation>
    </message>
</context>
<context>
    <name>corvane::ui::RemoteColumnSpec</name>
    <message>
        <source>Device Name</source>
        <translation>Gerätename</translation>
    </message>
    <message>
        <source>MAC Address</source>
        <translation>MAC-Adresse</translation>
    </message>
    <message>
        <source>Rate (Mbps)</source>
        <translation>Rate (Mbit/s)</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Qualität</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Kennwort</translation>
    </message>
</context>
<context>
    <name>corvane::ui::RemoteDeviceList</name>
    <message>
        <source>Excellent</source>
        <translation>Ausgezeichnet</translation>
    </message>
    <message>
        <source>Very good</source>
        <translation>Sehr gut</translation>
    </message>
    <message>
        <source>Good</source>
        <translation>Gut</translation>
    </message>
    <message>
        <source>Fair</source>
        <translation>Mäßig</translation>
    </message>
    <message>
        <source>Poor</source>
        <translation>Schwach</translation>
    </message>
    <message>
        <source>CHECK: the device did not answer when its password was tested; it is tested again when you enter it once more.</source>
        <translation>CHECK: Das Gerät hat bei der Prüfung seines Kennworts nicht geantwortet; es wird erneut geprüft, wenn Sie es noch einmal eingeben.</translation>
    </message>
    <message>
        <source>Not: the device refused this password. Enter the password printed on the device.</source>
        <translation>Not: Das Gerät hat dieses Kennwort abgelehnt. Geben Sie das auf dem Gerät aufgedruckte Kennwort ein.</translation>
    </message>
    <message>
        <source>No password entered: use Enter Password.</source>
        <translation>Kein Kennwort eingegeben: verwenden Sie „Kennwort eingeben“.</translation>
    </message>
    <message>
        <source>The device password is stored (shown hidden).</source>
        <translation>Das Gerätekennwort ist gespeichert (verdeckt angezeigt).</translation>
    </message>
    <message>
        <source>Device name</source>
        <translation>Gerätename</translation>
    </message>
    <message>
        <source>%1, %2 Mbit/s</source>
        <translation>%1, %2 Mbit/s</translation>
    </message>
    <message>
        <source>No link rate yet</source>
        <translation>Noch keine Verbindungsrate</translation>
    </message>
</context>
<context>
    <name>corvane::ui::StatusLine</name>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Network: none</source>
        <translation>Netzwerk: keines</translation>
    </message>
    <message>
        <source>Network: not yet known</source>
        <translation>Netzwerk: noch nicht bekannt</translation>
    </message>
    <message>
        <source>Network: %1 (public)</source>
        <translation>Netzwerk: %1 (öffentlich)</translation>
    </message>
    <message>
        <source>Network: private, name not known to this computer</source>
        <translation>Netzwerk: privat, Name diesem Computer nicht bekannt</translation>
    </message>
    <message>
        <source>Network: %1 (private)</source>
        <translation>Netzwerk: %1 (privat)</translation>
    </message>
    <message>
        <source>Interface: none</source>
        <translation>Schnittstelle: keine</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>Interface: %1, no adapter</source>
        <translation>Schnittstelle: %1, kein Adapter</translation>
    </message>
    <message>
        <source>Interface: %1, adapter %2 %3</source>
        <translation>Schnittstelle: %1, Adapter %2 %3</translation>
    </message>
    <message>
        <source>No network card found: connect a network card and restart the program.</source>
        <translation>Keine Netzwerkkarte gefunden: Schließen Sie eine Netzwerkkarte an und starten Sie das Programm neu.</translation>
    </message>
    <message>
        <source>No adapter found: plug in a powerline adapter, cable it to this computer, then press Scan (F5).</source>
        <translation>Kein Adapter gefunden: Stecken Sie einen Powerline-Adapter ein, verbinden Sie ihn mit diesem Computer und drücken Sie dann „Suchen“ (F5).</translation>
    </message>
    <message>
        <source>Scanning paused: press Scan (F5) to look again.</source>
        <translation>Suche angehalten: Drücken Sie „Suchen“ (F5), um erneut zu suchen.</translation>
    </message>
    <message>
        <source>Scanning automatically</source>
        <translation>Automatische Suche läuft</translation>
    </message>
    <message>
        <source>Last result: %1</source>
        <translation>Letztes Ergebnis: %1</translation>
    </message>
    <message>
        <source>No permission to capture: %1</source>
        <translation>Keine Berechtigung zum Mitschneiden: %1</translation>
    </message>
    <message>
        <source>Interface: %1, adapter %2 %3, chip %4</source>
        <translation>Schnittstelle: %1, Adapter %2 %3, Chip %4</translation>
    </message>
    <message>
        <source>Two devices answer as the adapter of this card, %1 and %2: unplug the one that does not belong here, then press Scan (F5).</source>
        <translation>Zwei Geräte melden sich als Adapter dieser Karte, %1 und %2: Trennen Sie das Gerät, das nicht hierher gehört, und drücken Sie dann auf „Suchen“ (F5).</translation>
    </message>
</context>
<context>
    <name>corvane::upgrade</name>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>Erfolg</translation>
    </message>
    <message>
        <source>Warning....</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Local Device Type</source>
        <translation>Typ des lokalen Geräts</translation>
    </message>
    <message>
        <source>Cannot retrieve the firmware type of the local device.</source>
        <translation>Der Firmwaretyp des lokalen Geräts kann nicht ermittelt werden.</translation>
    </message>
    <message>
        <source>This program cannot upgrade the firmware of this type of device.</source>
        <translation>Dieses Programm kann die Firmware dieses Gerätetyps nicht aktualisieren.</translation>
    </message>
    <message>
        <source>Error in ihpapi_ReadConfigurationBlock</source>
        <translation>Fehler beim Lesen des Konfigurationsblocks</translation>
    </message>
    <message>
        <source>Please select a PIB and Firmware files
</source>
        <translation>Bitte wählen Sie eine PIB- und eine Firmware-Datei aus.
</translation>
    </message>
    <message>
        <source>Please select appropriate Firmware and PIB files.</source>
        <translation>Bitte wählen Sie passende Firmware- und PIB-Dateien aus.</translation>
    </message>
    <message>
        <source>Local Device is HomePlug AV Device
Make sure you have selected correct files to upgrade firmware</source>
        <translation>Das lokale Gerät ist ein HomePlug-AV-Gerät.
Stellen Sie sicher, dass Sie die richtigen Dateien für die Aktualisierung gewählt haben.</translation>
    </message>
    <message>
        <source>Unable to open firmware file</source>
        <translation>Die Firmware-Datei kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>Wrong NVM Block Header</source>
        <translation>Falscher NVM-Blockkopf</translation>
    </message>
    <message>
        <source>Error in PIB file opening...</source>
        <translation>Fehler beim Öffnen der PIB-Datei</translation>
    </message>
    <message>
        <source>Error in PIB file Operation</source>
        <translation>Fehler bei der Verarbeitung der PIB-Datei</translation>
    </message>
    <message>
        <source>Upgrade failed. Operation aborted</source>
        <translation>Aktualisierung fehlgeschlagen. Vorgang abgebrochen</translation>
    </message>
    <message>
        <source>Upgrade failed. Operation aborted.</source>
        <translation>Aktualisierung fehlgeschlagen. Vorgang abgebrochen.</translation>
    </message>
    <message>
        <source> Device Upgraded
 Device will now reboot, do not remove power. </source>
        <translation>Gerät aktualisiert.
Das Gerät startet jetzt neu; trennen Sie es nicht vom Strom.</translation>
    </message>
    <message>
        <source>Cancelling Upgrade process may destroy the device. Click Ok to continue.</source>
        <translation>Ein Abbruch der Aktualisierung kann das Gerät unbrauchbar machen. Klicken Sie auf „OK“, um abzubrechen.</translation>
    </message>
    <message>
        <source>Upgrading firmware.....................</source>
        <translation>Firmware wird aktualisiert ...</translation>
    </message>
    <message>
        <source>Please wait this may take few seconds.....</source>
        <translation>Bitte warten, das kann einige Sekunden dauern ...</translation>
    </message>
    <message>
        <source>The current parameter block of the local device could not be read and kept as a backup.
Go on with the upgrade without a backup?</source>
        <translation>Der aktuelle Parameterblock des lokalen Geräts konnte nicht gelesen und gesichert werden.
Mit der Aktualisierung ohne Sicherung fortfahren?</translation>
    </message>
    <message>
        <source>No Image File is selected</source>
        <translation>Keine Image-Datei ausgewählt</translation>
    </message>
    <message>
        <source>Reset Device to Secondary Loader Failed</source>
        <translation>Neustart des Geräts in den Zweitlader fehlgeschlagen</translation>
    </message>
    <message>
        <source>MAC Image Sending Failed</source>
        <translation>Senden des MAC-Images fehlgeschlagen</translation>
    </message>
    <message>
        <source>Commit Module Failed</source>
        <translation>Festschreiben des Moduls fehlgeschlagen</translation>
    </message>
    <message>
        <source>Verify Module Failed</source>
        <translation>Prüfung des Moduls fehlgeschlagen</translation>
    </message>
    <message>
        <source>Hardware Reset Failed</source>
        <translation>Hardware-Neustart fehlgeschlagen</translation>
    </message>
    <message>
        <source>Firmware Update Successful</source>
        <translation>Firmware-Aktualisierung erfolgreich</translation>
    </message>
    <message>
        <source>Can not open Image file</source>
        <translation>Die Image-Datei kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>Can not open Config file</source>
        <translation>Die Konfigurationsdatei kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>The Image file is empty</source>
        <translation>Die Image-Datei ist leer</translation>
    </message>
    <message>
        <source>The device was restarted into its firmware. Check the files and try again.</source>
        <translation>Das Gerät wurde in seine Firmware neu gestartet. Prüfen Sie die Dateien und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Packet Sending Failure</source>
        <translation>Fehler beim Senden eines Pakets</translation>
    </message>
    <message>
        <source>Packet sent but no response</source>
        <translation>Paket gesendet, aber keine Antwort</translation>
    </message>
    <message>
        <source>Mac Image Verification Failed</source>
        <translation>Prüfung des MAC-Images fehlgeschlagen</translation>
    </message>
    <message>
        <source>Identity Section Verification Failed</source>
        <translation>Prüfung des Identitätsabschnitts fehlgeschlagen</translation>
    </message>
    <message>
        <source>Option section Verification Failed</source>
        <translation>Prüfung des Optionsabschnitts fehlgeschlagen</translation>
    </message>
    <message>
        <source>Param Module Verification Failed</source>
        <translation>Prüfung des Parametermoduls fehlgeschlagen</translation>
    </message>
    <message>
        <source>PIB File</source>
        <translation>PIB-Datei</translation>
    </message>
    <message>
        <source>Firmware File</source>
        <translation>Firmware-Datei</translation>
    </message>
    <message>
        <source>Config File</source>
        <translation>Konfigurationsdatei</translation>
    </message>
</context>
<context>
    <name>corvane::upgrade::AvFilesDialog</name>
    <message>
        <source>Enter PIB &amp; NVM files</source>
        <translation>PIB- und NVM-Dateien angeben</translation>
    </message>
    <message>
        <source>&amp;PIB file:</source>
        <translation>&amp;PIB-Datei:</translation>
    </message>
    <message>
        <source>&amp;Browse...</source>
        <translation>&amp;Durchsuchen...</translation>
    </message>
    <message>
        <source>the parameter block (PIB) file</source>
        <translation>die Parameterblock-Datei (PIB)</translation>
    </message>
    <message>
        <source>&amp;NVM file:</source>
        <translation>&amp;NVM-Datei:</translation>
    </message>
    <message>
        <source>B&amp;rowse...</source>
        <translation>Du&amp;rchsuchen...</translation>
    </message>
    <message>
        <source>the firmware (NVM) file</source>
        <translation>die Firmware-Datei (NVM)</translation>
    </message>
</context>
<context>
    <name>corvane::upgrade::AvProgressDialog</name>
    <message>
        <source>Upgrading Local Device</source>
        <translation>Lokales Gerät wird aktualisiert</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>Stop the upgrade (the adapter may need the upgrade again)</source>
        <translation>Die Aktualisierung abbrechen (der Adapter braucht sie dann womöglich erneut)</translation>
    </message>
</context>
<context>
    <name>corvane::upgrade::FilePairDialog</name>
    <message>
        <source>The path of %1</source>
        <translation>Der Pfad von %1</translation>
    </message>
    <message>
        <source>Choose %1</source>
        <translation>%1 auswählen</translation>
    </message>
    <message>
        <source>O&amp;K</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>Start with the files chosen</source>
        <translation>Mit den gewählten Dateien beginnen</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>Close without changing the adapter</source>
        <translation>Schließen, ohne den Adapter zu ändern</translation>
    </message>
</context>
<context>
    <name>corvane::upgrade::FirmwareUpgradeDialogs</name>
    <message>
        <source>Reading the files and keeping a backup of the parameter block of %1</source>
        <translation>Die Dateien werden gelesen und der Parameterblock von %1 wird gesichert</translation>
    </message>
    <message>
        <source>Writing the firmware to %1: request %2 of %3</source>
        <translation>Die Firmware wird auf %1 geschrieben: Anfrage %2 von %3</translation>
    </message>
    <message>
        <source>Waiting for %1 to answer after its restart</source>
        <translation>Warten, bis %1 nach dem Neustart wieder antwortet</translation>
    </message>
    <message>
        <source>Reading the firmware type of the local adapter</source>
        <translation>Firmware-Typ des lokalen Adapters lesen</translation>
    </message>
    <message>
        <source>Upgrading the firmware of the local adapter</source>
        <translation>Firmware des lokalen Adapters aktualisieren</translation>
    </message>
    <message>
        <source>Reading the files</source>
        <translation>Die Dateien werden gelesen</translation>
    </message>
</context>
<context>
    <name>corvane::upgrade::TurboFilesDialog</name>
    <message>
        <source>Config &amp; Image</source>
        <translation>Konfiguration und Image</translation>
    </message>
    <message>
        <source>Con&amp;fig file:</source>
        <translation>&amp;Konfigurationsdatei:</translation>
    </message>
    <message>
        <source>&amp;Browse...</source>
        <translation>&amp;Durchsuchen...</translation>
    </message>
    <message>
        <source>the configuration file</source>
        <translation>die Konfigurationsdatei</translation>
    </message>
    <message>
        <source>&amp;Image file:</source>
        <translation>&amp;Image-Datei:</translation>
    </message>
    <message>
        <source>B&amp;rowse...</source>
        <translation>Du&amp;rchsuchen...</translation>
    </message>
    <message>
        <source>the firmware image</source>
        <translation>das Firmware-Image</translation>
    </message>
</context>
<context>
    <name>std</name>
    <message>
        <source>%1 is already running.
Only one copy can run at a time.</source>
        <translation>%1 läuft bereits.
Es kann nur eine Kopie zugleich laufen.</translation>
    </message>
    <message>
        <source>Unknown scenario &quot;%1&quot;: there is no simulated network of that name.</source>
        <translation>Unbekanntes Szenario „%1“: Es gibt kein simuliertes Netzwerk dieses Namens.</translation>
    </message>
    <message>
        <source>Unknown scenario &quot;%1&quot;: there is no simulated network of that name, nor a readable scenario file.
The simulated networks are: %2.</source>
        <translation>Unbekanntes Szenario „%1“: Es gibt weder ein simuliertes Netzwerk dieses Namens noch eine lesbare Szenariodatei.
Die simulierten Netzwerke sind: %2.</translation>
    </message>
    <message>
        <source>Adapter</source>
        <translation>Adapter</translation>
    </message>
    <message>
        <source>USB</source>
        <translation>USB</translation>
    </message>
    <message>
        <source>HomePlug Turbo Device</source>
        <translation>HomePlug-Turbo-Gerät</translation>
    </message>
    <message>
        <source>HomePlug 1.0 Device</source>
        <translation>HomePlug-1.0-Gerät</translation>
    </message>
    <message>
        <source>HomePlug AV Device</source>
        <translation>HomePlug-AV-Gerät</translation>
    </message>
    <message>
        <source>The name &quot;%1&quot; is already taken by the device %2. Please enter another name.</source>
        <translation>Der Name „%1“ ist bereits an das Gerät %2 vergeben. Bitte geben Sie einen anderen Namen ein.</translation>
    </message>
    <message>
        <source>Invalid Entry</source>
        <translation>Ungültige Eingabe</translation>
    </message>
    <message>
        <source>The Device Password Entered is Invalid.
Please check it and try again.</source>
        <translation>Das eingegebene Gerätekennwort ist ungültig.
Bitte prüfen Sie es und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>The Network Name Entered is Invalid.
Please Enter a Network Name between 4 and 24 characters</source>
        <translation>Der eingegebene Netzwerkname ist ungültig.
Bitte geben Sie einen Netzwerknamen mit 4 bis 24 Zeichen ein.</translation>
    </message>
    <message>
        <source>The Network Name Entered is Invalid.
A network name may hold only plain ASCII characters: letters A-Z and a-z without accents, digits, spaces and punctuation. Please enter a network name of 4 to 24 such characters.</source>
        <translation>Der eingegebene Netzwerkname ist ungültig.
Ein Netzwerkname darf nur einfache ASCII-Zeichen enthalten: Buchstaben A-Z und a-z ohne Akzente oder Umlaute, Ziffern, Leerzeichen und Satzzeichen. Bitte geben Sie einen Netzwerknamen mit 4 bis 24 solchen Zeichen ein.</translation>
    </message>
    <message>
        <source>Unexpected condition reading database. Attempting to recover.</source>
        <translation>Unerwarteter Zustand beim Lesen der Datenbank. Es wird versucht, sie wiederherzustellen.</translation>
    </message>
    <message>
        <source>Unexpected condition writing database. Attempting to recover.</source>
        <translation>Unerwarteter Zustand beim Schreiben der Datenbank. Es wird versucht, sie wiederherzustellen.</translation>
    </message>
    <message>
        <source>%1 cannot open the network cards: capturing raw frames is not permitted for this user, so no powerline device can be found.

%2</source>
        <translation>%1 kann die Netzwerkkarten nicht öffnen: Diesem Benutzer ist das Mitschneiden roher Frames nicht erlaubt, daher kann kein Powerline-Gerät gefunden werden.

%2</translation>
    </message>
    <message>
        <source>%1: the adapter did not answer. Check that it is plugged in and on.</source>
        <translation>%1: Der Adapter hat nicht geantwortet. Prüfen Sie, ob er eingesteckt und eingeschaltet ist.</translation>
    </message>
    <message>
        <source>%1: the adapter refused the request.</source>
        <translation>%1: Der Adapter hat die Anfrage abgelehnt.</translation>
    </message>
    <message>
        <source>%1: the adapter accepted, but did not answer again within %2 seconds. Wait a little, then scan again.</source>
        <translation>%1: Der Adapter hat angenommen, aber nicht innerhalb von %2 Sekunden wieder geantwortet. Warten Sie etwas und suchen Sie dann erneut.</translation>
    </message>
    <message>
        <source>%1: stopped.</source>
        <translation>%1: abgebrochen.</translation>
    </message>
    <message>
        <source>The local adapter has a %1 chip. This program does not know how to upgrade the firmware of that chip generation, so nothing was written. Use the upgrade tool of the adapter&apos;s maker.</source>
        <translation>Der lokale Adapter hat einen %1-Chip. Dieses Programm kann die Firmware dieser Chip-Generation nicht aktualisieren, daher wurde nichts geschrieben. Verwenden Sie das Aktualisierungsprogramm des Adapterherstellers.</translation>
    </message>
</context>
</TS>
