#include "services/lan/LanPages.h"

#include "services/printing/DocumentImages.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace solvanta {

namespace {

// The shared look of the pages.
const char kStyle[] = R"CSS(
*{box-sizing:border-box}body{margin:0;font-family:system-ui,-apple-system,"Segoe UI",Roboto,sans-serif;background:#0B1220;color:#F1F5F9}
.logo{width:44px;height:44px;border-radius:12px;object-fit:cover;background:#1E293B}
.top{display:flex;align-items:center;gap:14px;padding:18px 24px;background:#111827;border-bottom:1px solid #1F2937}
.top h1{font-size:20px;margin:0}.muted{color:#94A3B8;font-size:13px}
.badge{display:inline-block;padding:4px 10px;border-radius:999px;background:#064E3B;color:#6EE7B7;font-weight:700;font-size:12px}
.card{background:#111827;border:1px solid #1F2937;border-radius:16px;padding:18px}
button{font:inherit;cursor:pointer;border:0;border-radius:12px;padding:12px 16px;font-weight:700;background:#4F46E5;color:#fff}
input,textarea{font:inherit;width:100%;padding:11px 12px;border-radius:10px;border:1px solid #334155;background:#0F172A;color:#F1F5F9;margin:4px 0 10px}
label{font-size:13px;color:#CBD5E1;font-weight:600}
table{width:100%;border-collapse:collapse}th,td{text-align:left;padding:10px 8px;border-bottom:1px solid #1F2937}
th{color:#94A3B8;font-size:12px;text-transform:uppercase;letter-spacing:.04em}
.pill{display:inline-block;padding:3px 10px;border-radius:999px;background:#1E293B;color:#CBD5E1;font-size:12px;font-weight:700}
.ready{background:#065F46;color:#A7F3D0}
)CSS";

const char kCommonScript[] = R"JS(
function lanUrl(path){return path+(path.indexOf('?')<0?'?':'&')+'key='+encodeURIComponent(KEY);}
function el(tag,cls,text){var e=document.createElement(tag);if(cls)e.className=cls;if(text!==undefined)e.textContent=String(text);return e;}
)JS";

const char kCompanion[] = R"HTML(<!DOCTYPE html><html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width,initial-scale=1"><title>{{NAME}} — Phone Capture Companion</title>
<style>{{STYLE}}
.wrap{max-width:520px;margin:0 auto;padding:16px}.tabs{display:grid;grid-template-columns:repeat(4,1fr);gap:6px;margin:14px 0}
.tab{background:#1E293B;color:#CBD5E1;padding:10px 4px;font-size:12px}.tab.active{background:#4F46E5;color:#fff}
.mode{display:none}.mode.active{display:block}#preview{display:none;max-height:180px;max-width:100%;border-radius:12px;margin:8px 0}
#status{min-height:22px;margin:12px 0;font-weight:600}.err{color:#FCA5A5}.okk{color:#6EE7B7}.full{width:100%}
</style></head><body><div class="wrap">
<div class="top" style="border-radius:16px"><img class="logo" src="{{LOGO}}" alt=""><div style="flex:1"><h1>{{NAME}}</h1>
<div class="muted">Zero-Install Phone Camera &amp; Smart Autofill</div></div><span class="badge">LAN Live</span></div>
<div class="tabs"><button class="tab active" data-mode="plate">Plate ANPR</button><button class="tab" data-mode="id_card">ID / Passport</button>
<button class="tab" data-mode="receipt">Receipt / Bill</button><button class="tab" data-mode="barcode">Barcode / QR</button></div>
<div class="card">
<input id="photo" type="file" accept="image/*" capture="environment" style="display:none">
<button id="snap" class="full" style="background:#0F766E">Snap Photo with Phone Camera</button>
<img id="preview" alt="">
<div class="mode active" data-mode="plate"><label>Vehicle Number Plate</label><input id="plate" autocapitalize="characters">
<label>Customer / Driver Name (Optional)</label><input id="plateName"></div>
<div class="mode" data-mode="id_card"><label>Single-Snap ID / Passport / MRZ Text (Auto-Extracts All Fields)</label><textarea id="idText" rows="3"></textarea>
<label>Full Name</label><input id="idName"><label>ID / Passport #</label><input id="idNumber"><label>Phone</label><input id="idPhone"><label>Date of Birth</label><input id="idDob"></div>
<div class="mode" data-mode="receipt"><label>Receipt / M-Pesa / Supplier Bill Text</label><textarea id="rcptText" rows="3"></textarea>
<label>Vendor / Shop</label><input id="rcptVendor"><label>Total Amount</label><input id="rcptTotal" inputmode="decimal"></div>
<div class="mode" data-mode="barcode"><label>Barcode / QR / SKU / Serial Number</label><input id="barcode"></div>
<button id="send" class="full">Send &amp; Autofill Desktop Now</button><div id="status"></div></div>
<div class="card" style="margin-top:14px"><b>Tip:</b> Keep your desired screen open on Solvanta Desk Desktop (POS, Repair Job Card, Car Wash, Customer Modal, or Devices Hub). Everything you send autofills the open form immediately over local Wi-Fi.</div>
</div><script>var KEY={{KEY}};{{COMMON}}
var mode='plate',photo='';
function v(id){return document.getElementById(id).value.trim();}
document.querySelectorAll('.tab').forEach(function(t){t.onclick=function(){mode=t.dataset.mode;
document.querySelectorAll('.tab').forEach(function(x){x.classList.toggle('active',x===t);});
document.querySelectorAll('.mode').forEach(function(x){x.classList.toggle('active',x.dataset.mode===mode);});};});
document.getElementById('snap').onclick=function(){document.getElementById('photo').click();};
document.getElementById('photo').onchange=function(e){var f=e.target.files[0];if(!f)return;var img=new Image();
img.onload=function(){var w=Math.min(900,img.width),h=Math.round(img.height*w/img.width);w=Math.round(w);var c=document.createElement('canvas');
c.width=w;c.height=h;c.getContext('2d').drawImage(img,0,0,w,h);var url=c.toDataURL('image/jpeg',0.72);photo=url.split(',')[1]||'';
var p=document.getElementById('preview');p.src=url;p.style.display='block';};img.src=URL.createObjectURL(f);};
function setStatus(text,bad){var s=document.getElementById('status');s.textContent=text;s.className=bad?'err':'okk';}
document.getElementById('send').onclick=function(){var raw='',fields={};
if(mode==='plate'){raw=v('plate');if(raw)fields.plate=raw.toUpperCase();if(v('plateName'))fields.full_name=v('plateName');}
else if(mode==='id_card'){raw=v('idText');[['idName','full_name'],['idNumber','id_number'],['idPhone','phone'],['idDob','dob']].forEach(function(p){if(v(p[0]))fields[p[1]]=v(p[0]);});}
else if(mode==='receipt'){raw=v('rcptText');if(v('rcptVendor'))fields.vendor=v('rcptVendor');if(v('rcptTotal')){var n=parseFloat(v('rcptTotal'));fields.total=isNaN(n)?0:n;}}
else{raw=v('barcode');if(raw)fields.barcode=raw;}
if(!raw&&Object.keys(fields).length===0&&!photo){setStatus('Enter text or snap a photo first.',true);return;}
fetch(lanUrl('/api/lan/capture'),{method:'POST',headers:{'Content-Type':'application/json','X-Monitor-Key':KEY},
body:JSON.stringify({capture_type:mode,raw_text:raw,fields:fields,image_base64:photo,source_device:'Phone Web Companion'})})
.then(function(r){return r.json();}).then(function(j){if(j&&j.ok===true){setStatus('Sent to Desktop! Extracted: '+JSON.stringify(j.parsed_fields||{}),false);
photo='';var p=document.getElementById('preview');p.removeAttribute('src');p.style.display='none';
if(mode==='plate')document.getElementById('plate').value='';if(mode==='barcode')document.getElementById('barcode').value='';}
else setStatus((j&&j.error)||'Failed to send capture.',true);})
.catch(function(){setStatus('Connection failed. Ensure phone and computer are on the same Wi-Fi.',true);});};
</script></body></html>)HTML";

const char kQueue[] = R"HTML(<!DOCTYPE html><html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width,initial-scale=1"><title>{{NAME}} — Service Queue Display</title>
<style>{{STYLE}}
body{height:100vh;display:flex;flex-direction:column}#clock{margin-left:auto;font-size:28px;font-weight:800;font-variant-numeric:tabular-nums}
main{flex:1;display:grid;grid-template-columns:1.3fr 1fr;gap:22px;padding:22px}
.serving{display:flex;flex-direction:column;justify-content:center;align-items:center;text-align:center;background:linear-gradient(160deg,#312E81,#111827)}
.serving h2{letter-spacing:.3em;color:#A5B4FC;margin:0}#num{font-size:140px;font-weight:900;line-height:1.1}#point{font-size:34px;font-weight:800;color:#FDE68A}
#line{font-size:20px;color:#CBD5E1;min-height:26px}.row{display:flex;align-items:center;gap:14px;padding:12px;border-bottom:1px solid #1F2937}
.place{color:#94A3B8;width:38px}.tk{font-size:26px;font-weight:800;width:120px}.who{flex:1}footer{display:flex;justify-content:space-between;padding:12px 24px;color:#94A3B8;font-size:13px}
</style></head><body>
<div class="top"><img class="logo" src="{{LOGO}}" alt=""><div><h1>{{NAME}}</h1><div class="muted">Live Customer Service Queue &amp; Ticketing</div></div><div id="clock">--:--:--</div></div>
<main><div class="card serving"><h2>NOW SERVING</h2><div id="num">---</div><div id="point">Please Wait</div><div id="line"></div></div>
<div class="card"><div style="display:flex;align-items:center;justify-content:space-between"><h2 style="margin:0">Next In Queue</h2><span class="badge" id="count">0 Waiting</span></div>
<div id="list"></div></div></main>
<footer><span>Please proceed promptly to your service point when your ticket number is displayed.</span><span>Powered by Solvanta Desk</span></footer>
<script>var KEY={{KEY}};{{COMMON}}
var shown=null;
function chime(){try{var C=window.AudioContext||window.webkitAudioContext;if(!C)return;var a=new C(),o=a.createOscillator(),g=a.createGain();
o.type='sine';o.frequency.value=880;g.gain.setValueAtTime(0.18,a.currentTime);g.gain.exponentialRampToValueAtTime(0.001,a.currentTime+0.45);
o.connect(g);g.connect(a.destination);o.start();o.stop(a.currentTime+0.45);}catch(e){}}
function who(t){return (t.department||'')+(t.customer_name?' · '+t.customer_name:'');}
function poll(){document.getElementById('clock').textContent=new Date().toLocaleTimeString();
fetch(lanUrl('/api/lan/queue')).then(function(r){if(!r.ok)throw 0;return r.json();}).then(function(q){
var n=q.now_serving||{};if(n.ticket_number){document.getElementById('num').textContent=n.ticket_number;
document.getElementById('point').textContent=n.service_point||'Counter 1';document.getElementById('line').textContent=who(n);
if(shown!==null&&shown!==n.ticket_number)chime();shown=n.ticket_number;}
else{document.getElementById('num').textContent='---';document.getElementById('point').textContent='Ready for Next Customer';document.getElementById('line').textContent='';if(shown===null)shown='';}
var w=q.waiting||[];document.getElementById('count').textContent=w.length+' Waiting';var list=document.getElementById('list');list.textContent='';
if(!w.length)list.appendChild(el('div','muted','No customers waiting in queue'));
w.slice(0,10).forEach(function(t,i){var row=el('div','row');row.appendChild(el('span','place','#'+(i+1)));row.appendChild(el('span','tk',t.ticket_number));
row.appendChild(el('span','who',who(t)));row.appendChild(el('span','pill','Pos '+(i+1)));list.appendChild(row);});}).catch(function(){});}
poll();setInterval(poll,2000);
</script></body></html>)HTML";

const char kKiosk[] = R"HTML(<!DOCTYPE html><html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width,initial-scale=1"><title>{{NAME}} — Self-Service Kiosk</title>
<style>{{STYLE}}
.wrap{max-width:760px;margin:0 auto;padding:36px 20px;text-align:center}.logo{width:72px;height:72px}
.grid{display:grid;grid-template-columns:1fr 1fr;gap:16px;margin-top:22px}.grid button{padding:34px 12px;font-size:22px;border-radius:18px}
#overlay{display:none;position:fixed;inset:0;background:rgba(2,6,23,.86);align-items:center;justify-content:center}
#overlay .card{min-width:340px;text-align:center}#tnum{font-size:96px;font-weight:900;margin:8px 0}
</style></head><body><div class="wrap"><img class="logo" src="{{LOGO}}" alt=""><h1>{{NAME}}</h1>
<div class="muted" style="font-size:17px">Touch a service below to get your Queue Ticket</div>
<input id="name" placeholder="Optional: Your Name or Vehicle Plate (e.g. KDA 482P)" style="margin-top:20px">
<div class="grid"><button data-dept="General Service">General Service</button><button data-dept="Cashier &amp; Payments" style="background:#0F766E">Cashier &amp; Payments</button>
<button data-dept="Workshop &amp; Service Bay" style="background:#B45309">Workshop &amp; Service Bay</button><button data-dept="Priority / Enquiries" style="background:#9D174D">Priority / Enquiries</button></div></div>
<div id="overlay"><div class="card"><h2>Your Queue Ticket</h2><div id="tnum"></div><div id="tdept" style="font-size:20px;font-weight:700"></div>
<div id="tpos" class="muted" style="margin:10px 0 18px"></div><button id="done">Done</button></div></div>
<script>var KEY={{KEY}};{{COMMON}}
var timer=null;function closeOverlay(){document.getElementById('overlay').style.display='none';if(timer){clearTimeout(timer);timer=null;}}
document.getElementById('done').onclick=closeOverlay;
document.querySelectorAll('.grid button').forEach(function(b){b.onclick=function(){
fetch(lanUrl('/api/lan/queue/ticket'),{method:'POST',headers:{'Content-Type':'application/json','X-Monitor-Key':KEY},
body:JSON.stringify({department:b.dataset.dept,customer_name:document.getElementById('name').value.trim()})})
.then(function(r){return r.json();}).then(function(j){function show(){document.getElementById('overlay').style.display='flex';if(timer)clearTimeout(timer);timer=setTimeout(closeOverlay,7000);}
if(!(j&&j.ok===true&&j.ticket)){if(j&&typeof j.error==='string'){document.getElementById('tnum').textContent='';
document.getElementById('tdept').textContent=j.error;document.getElementById('tpos').textContent='';show();}return;}
document.getElementById('tnum').textContent=j.ticket.ticket_number||'';document.getElementById('tdept').textContent=j.ticket.department||'';
document.getElementById('tpos').textContent='Queue Position #'+(j.waiting_count||1)+' — Please watch the Service Screen';
document.getElementById('name').value='';show();})
.catch(function(){});};});
</script></body></html>)HTML";

const char kBoard[] = R"HTML(<!DOCTYPE html><html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width,initial-scale=1"><title>{{NAME}} — Live Workshop &amp; Bay Status Board</title>
<style>{{STYLE}}
main{display:grid;grid-template-columns:1fr 1fr;gap:22px;padding:22px}h2{margin:0 0 12px}
</style></head><body>
<div class="top"><img class="logo" src="{{LOGO}}" alt=""><div><h1>{{NAME}} — Live Service &amp; Workshop Board</h1>
<div class="muted">Real-Time Repair Job Cards &amp; Car Wash Bay Progress</div></div></div>
<main><div class="card"><h2>Repair &amp; Service Job Cards</h2><table><thead><tr><th>Job #</th><th>Asset / Plate</th><th>Status</th></tr></thead><tbody id="jobs"></tbody></table></div>
<div class="card"><h2>Car Wash Bays</h2><table><thead><tr><th>Bay</th><th>Plate</th><th>Package</th><th>Status</th></tr></thead><tbody id="wash"></tbody></table></div></main>
<script>var KEY={{KEY}};{{COMMON}}
function row(cells,status,ready){var tr=el('tr');cells.forEach(function(c){tr.appendChild(el('td','',c||''));});
var td=el('td');td.appendChild(el('span',ready?'pill ready':'pill',status||''));tr.appendChild(td);return tr;}
function empty(body,text,cols){var tr=el('tr'),td=el('td','muted',text);td.colSpan=cols;tr.appendChild(td);body.appendChild(tr);}
function poll(){fetch(lanUrl('/api/lan/board')).then(function(r){if(!r.ok)throw 0;return r.json();}).then(function(b){
var jobs=document.getElementById('jobs'),wash=document.getElementById('wash');jobs.textContent='';wash.textContent='';
var j=b.job_cards||[],w=b.car_wash||[];if(!j.length)empty(jobs,'No active job cards',3);
j.forEach(function(x){jobs.appendChild(row([x.job_number,x.serial_or_plate||x.asset],x.status,x.status==='ready'));});
if(!w.length)empty(wash,'No vehicles in wash bays',4);
w.forEach(function(x){wash.appendChild(row([x.bay,x.plate,x.package],x.status,x.status==='completed'));});}).catch(function(){});}
poll();setInterval(poll,3000);
</script></body></html>)HTML";

QString fillPage(const char *templ, const TenantProfile &profile, const QString &key)
{
    const QString name = profile.name.trimmed().isEmpty() ? QStringLiteral("Solvanta Desk") : profile.name;
    const QString logo = sanitizedImageDataUri(businessLogoDataUri(profile));
    const QHash<QString, QString> values{{QStringLiteral("NAME"), name.toHtmlEscaped()},
                                         {QStringLiteral("LOGO"), logo},
                                         {QStringLiteral("KEY"), scriptStringLiteral(key)},
                                         {QStringLiteral("STYLE"), QString::fromLatin1(kStyle)},
                                         {QStringLiteral("COMMON"), QString::fromLatin1(kCommonScript)}};
    // One pass: a value that itself holds "{{…}}" is copied as it is.
    const QString text = QString::fromUtf8(templ);
    QString out;
    out.reserve(text.size() + 4096);
    qsizetype pos = 0;
    while (true) {
        const qsizetype open = text.indexOf(QLatin1String("{{"), pos);
        if (open < 0) break;
        const qsizetype close = text.indexOf(QLatin1String("}}"), open + 2);
        if (close < 0) break;
        const QString name = text.mid(open + 2, close - open - 2);
        out += QStringView(text).mid(pos, open - pos);
        if (values.contains(name))
            out += values.value(name);
        else
            out += QStringView(text).mid(open, close + 2 - open);
        pos = close + 2;
    }
    out += QStringView(text).mid(pos);
    return out;
}

} // namespace

QString scriptStringLiteral(const QString &text)
{
    QString json = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    json = json.mid(1, json.size() - 2); // the string out of its one-element array
    json.replace(QLatin1Char('<'), QLatin1String("\\u003c"));
    json.replace(QLatin1Char('>'), QLatin1String("\\u003e"));
    json.replace(QLatin1Char('&'), QLatin1String("\\u0026"));
    json.replace(QChar(0x2028), QLatin1String("\\u2028"));
    json.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return json;
}

QString companionPageHtml(const TenantProfile &profile, const QString &key)
{
    return fillPage(kCompanion, profile, key);
}
QString queuePageHtml(const TenantProfile &profile, const QString &key)
{
    return fillPage(kQueue, profile, key);
}
QString kioskPageHtml(const TenantProfile &profile, const QString &key)
{
    return fillPage(kKiosk, profile, key);
}
QString boardPageHtml(const TenantProfile &profile, const QString &key)
{
    return fillPage(kBoard, profile, key);
}

} // namespace solvanta
