#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target (fuzz/corpus/<target>/) from the
repository's own files: the demo, the test fixtures, the skins, and replies
shaped as the device simulators (tools/devicesim) send them.

Run it again after a format changes: python3 fuzz/make-seeds.py
"""
import json
import pathlib
import struct
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = ROOT / "fuzz" / "corpus"


def write(target, name, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    (folder / name).write_bytes(data)


def read(path):
    return (ROOT / path).read_bytes()


def archive(files):
    """A panel archive: marker, count, directory (UTF-16LE names), then each
    file as qCompress output (big-endian length, zlib stream)."""
    blocks = [struct.pack(">I", len(data)) + zlib.compress(data, 9) for _, data in files]
    directory = sum(4 + 2 * len(name) + 8 for name, _ in files)
    offset = 8 + directory
    head = struct.pack(">II", 0x10000000, len(files))
    for (name, _), block in zip(files, blocks):
        head += struct.pack(">I", len(name)) + name.encode("utf-16-le")
        head += struct.pack(">II", offset, len(block))
        offset += len(block)
    return head + b"".join(blocks)


def chunked(size, data):
    """The transport targets read the first byte as the chunk size less one."""
    return bytes([size - 1]) + data


def polled_design():
    return read("tests/Model/fixtures/polled.vkp").replace(b"@PORT@", b"10055")


def polled_panel():
    return read("tests/Model/fixtures/polled.cpf").replace(b"@PORT@", b"10055")


def seeds_panel_archive():
    small = archive([("/polled.cpf", polled_panel()), ("/project/polled.vkp", polled_design())])
    write("panel_archive", "polled.cpz", small)
    write("panel_archive", "demo.cpz",
          archive([("/Demo.cpf", read("demo/Demo.cpf")), ("/project/Demo.vkp", read("demo/project/Demo.vkp"))]))
    write("panel_archive", "project-only.cpz", archive([("/project/project.vkp", read("tests/Model/fixtures/project.vkp"))]))
    return small


def seeds_design_project():
    write("design_project", "demo.vkp", read("demo/project/Demo.vkp"))
    for name in ("devices", "vxq", "blocks", "design"):
        write("design_project", name + ".vkp", read("tests/Hardware/fixtures/%s.vkp" % name))
    write("design_project", "polled.vkp", polled_design())


def seeds_panel_file():
    write("panel_file", "polled.cpf", polled_panel())
    write("panel_file", "project.cpf", read("tests/Model/fixtures/project.cpf"))
    for name in ("panel", "links"):
        write("panel_file", name + ".cpf", read("tests/Xml/fixtures/panels/%s.cpf" % name))


def seeds_skin():
    for name in ("Light", "Dark", "Blue"):
        write("skin", name + ".xml", read("skins/%s.xml" % name))


def seeds_processor_replies():
    ack, nak = b"\x06", b"\x15"
    write("processor_replies", "acks", chunked(8, ack + ack + nak + ack))
    write("processor_replies", "gain",
          chunked(16, b'GA"Program">1=-10.5\rGA"Program">2=1\rGA"Microphone">1=0\rGA"Microphone">2=0\r'))
    write("processor_replies", "subscriptions",
          chunked(64, b'SUB,yes\rSUB "GA\\"Program\\">2",yes\r' + ack + b'GA"Program">2=0;\r'))
    write("processor_replies", "meters", chunked(32, b"GL 4 [-12.5,-20,-60,-3]\rGL 04 [1,2,3,4]\r"))
    write("processor_replies", "telephone",
          chunked(256, b'GA"Telephone">8=1\rGA"Telephone">8>1=2\rGA"Telephone">8>2=5551234\r'))
    write("processor_replies", "rooms", chunked(12, b"S 3\rGG 1,1\rGN 1,2\rGG 1,1 2 3 4\r"))
    write("processor_replies", "split", chunked(1, b'GA"Stage Mics">1=-3\r'))


def seeds_array_replies():
    values = {
        "ARRAY": "3", "AUDIOLEVEL": "1", "QINMODE": "ANALOG", "GBKSTG": "SIGNAL", "GINPUT": "DANTE",
        "GETSBST": "0", "GETSBTIME": "30", "GCP": "3",
    }
    lines = ["ACK %s %s" % (key, value) for key, value in values.items()]
    write("array_replies", "settings", "\n".join(line + "\r" for line in lines))
    module = []
    for m in ("1", "2"):
        module += ["ACK STATUS %s 1 0" % m, "ACK STATUS %s 0 0" % m, "ACK DRIVERFAULTS %s 0x00000000" % m,
                   "ACK FW VERSION %s 1.62 build 7" % m, "ACK TEMPERATURE %s 1 41.5" % m,
                   "ACK GDATA %s 3 MDN%s:MDC3:BEAM3:TILT-2" % (m, m)]
    write("array_replies", "modules", "\n".join(line + "\r" for line in module))
    write("array_replies", "batch", "ACK ARRAY 3\rACK GCP 3\rACK GDESC 1 3 Main Hall\r\nNACK BUSY\r\nNACK GETSBST 0\r\nACK REBOOT\r")


def socketio_event(payload):
    return "42" + json.dumps(["readings", {"payload": {"readings": payload}}], separators=(",", ":"))


def seeds_amplifier_stream():
    sources = [{"meter_peak_0": level, "meter_peak_1": level, "meter_peak_2": level, "meter_peak_3": level,
                "selected_backup": 0, "signal_clipping_active": False, "signal_presence_active": level > 0}
               for level in (0.0, 0.5, 12.0, 40.0)]
    outputs = [{"meter_v_post_rms": rms, "signal_clipping": 0, "signal_presence": 1 if rms > 0 else 0,
                "user_gain_reduction_total": 1.0, "meter_headroom": 10.0} for rms in (0.0, 0.01, 1.0, 40.0)]
    meters = {"source_selection": sources, "dsp_tskmgr": {"dsp_load_avg": 21.5}, "output_process": outputs}
    channels = [{"protection_thermal_limiting": False, "protection": False, "protection_unrecoverable": False,
                 "pilot_tone_voltage": True, "load_monitor": True} for _ in range(4)]
    processes = [{"pilot_tone_detection_impedence_rms": 8.0, "detection_nominal_impedence_rms": 8.0,
                  "pilot_tone_detection_rms": 1.0, "detected_nominal_impedence": True} for _ in range(4)]
    slows = {"ext_state": {"standby": 0, "mains": 0, "fan": 0, "generic_hw_fault": 0, "power_supply": 0,
                           "output_channels": channels},
             "arm_info_slow": {"cpu_usage": 12, "memory_usage": 40, "memory_free_mb": 512.0, "disk_usage": 30,
                               "disk_free_mb": 2048.0},
             "ampli": [{"temp_ch_a_peak": 41.0, "temp_ch_b_peak": 40.0},
                       {"temp_ch_a_peak": 43.0, "temp_ch_b_peak": 42.0}],
             "conf_slow": {"dip_switch_energy_save": False}, "output_process": processes}
    handshake = '0{"sid":"abc","upgrades":[],"pingInterval":25000,"pingTimeout":20000,"maxPayload":1000000}\n40{"sid":"abc"}'
    write("amplifier_stream", "handshake", handshake + "\n2")
    write("amplifier_stream", "meters", socketio_event({"meters": meters}))
    write("amplifier_stream", "slows", socketio_event({"slows": slows}))
    write("amplifier_stream", "both", socketio_event({"meters": meters}) + "\n" + socketio_event({"slows": slows}))


def rest_answer(name, values):
    return json.dumps({"clientId": "VNZ-" + name,
                       "payload": {"type": "ACTION", "action": {"type": "READ", "values": values}}},
                      separators=(",", ":"))


def seeds_amplifier_rest():
    live = "/Device/Audio/Presets/Live"
    boolean = lambda v: {"type": "BOOL", "boolValue": v}
    integer = lambda v: {"type": "INT", "intValue": v}
    strategy = []
    for s, (enable, pilot, custom) in enumerate([(1, 0, 1), (1, 1, 0), (0, 0, 0), (1, 0, 1)]):
        base = live + "/SourceSelection/BackupStrategy/BackupStrategy-%d" % s
        strategy += [{"id": base + "/Enable/Value", "data": boolean(bool(enable))},
                     {"id": base + "/PilotTone/Enable/Value", "data": boolean(bool(pilot))},
                     {"id": base + "/CustomThresholdSignalDetect/Enable/Value", "data": boolean(bool(custom))}]
    write("amplifier_rest", "backup-strategy.json", rest_answer("BackupStategyMode", strategy))
    priorities = [{"id": live + "/SourceSelection/RoutingChannel-%d/Src-%d/Value" % (c, s),
                   "data": integer([4 * c, 4 * c + 2, -1, -1][s])} for c in range(4) for s in range(4)]
    write("amplifier_rest", "input-priorities.json", rest_answer("InputPriorities", priorities))
    matrix = [{"id": live + "/InputMatrix/Channels/Channel-%d/Mute-%d/Value" % (c, m), "data": boolean(m != c)}
              for c in range(4) for m in range(4)]
    write("amplifier_rest", "matrix-selection.json", rest_answer("MatrixSelection", matrix))
    leaves = ["PilotToneGenerator", "PilotTone", "LoadMonitor", "NominalImpedance"]
    faults = [{"id": live + "/OutputProcess/Channels/Channel-%d/%s/Enable/Value" % (c, leaf), "data": boolean(c < 2)}
              for c in range(4) for leaf in leaves]
    write("amplifier_rest", "pilot-tone-faults.json", rest_answer("PilotToneFaults", faults))


def seeds_receive_transfer(small_archive):
    write("receive_transfer", "archive", chunked(128, small_archive))
    write("receive_transfer", "panel-file", chunked(256, polled_panel()))


def seeds_rich_text():
    """Shown texts as panels hold them, and shapes that once cost too much."""
    write("rich_text", "editor.html",
          '<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.0//EN"><html><head><meta name="qrichtext" content="1" />'
          '<style type="text/css">p, li { white-space: pre-wrap; }</style></head>'
          '<body style=" font-family:\'Sans\'; font-size:9pt;"><p style=" margin-top:0px; margin-bottom:0px;">'
          '<span style=" font-weight:600;">Hall</span> 1</p></body></html>')
    write("rich_text", "table.html",
          '<table border="1" cellpadding="2"><caption>Zones</caption><tr><th>A</th><th colspan=2>B</th></tr>'
          '<tr><td rowspan=2 style="border-left:1px solid #000">1<td>2<td>3<tr><td>4<td>5</table>')
    write("rich_text", "definitions.html", "<td<dd<td></tr>x<td><dl><dt>Zone<dd>Hall</dl><caption>c")
    write("rich_text", "spacing.html",
          '<p style="line-height:150%; letter-spacing:1px; word-spacing:2px">Main <b>hall</b><br>'
          '<font face="DejaVu Sans" size=5>level</font> <i>&amp; stage</i></p>')
    write("rich_text", "styled.html", "<b>Mute</b><br><font color=red>on</font> &lt;A&gt; <img src=images/a.png>")


def main():
    small = seeds_panel_archive()
    seeds_design_project()
    seeds_panel_file()
    seeds_skin()
    seeds_processor_replies()
    seeds_array_replies()
    seeds_amplifier_stream()
    seeds_amplifier_rest()
    seeds_receive_transfer(small)
    seeds_rich_text()


if __name__ == "__main__":
    main()
